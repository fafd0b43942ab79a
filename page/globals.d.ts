// What the browsers the page runs in give it and TypeScript's DOM library does not name yet, and
// the module the bundle makes of the translation's two WebAssembly builds.
declare function showDirectoryPicker(options?: { mode?: 'read' | 'readwrite' }): Promise<FileSystemDirectoryHandle>;

interface Window {
  launchQueue?: { setConsumer(consumer: (launch: { files: FileSystemFileHandle[] }) => void): void };
}

declare module 'translation-modules' {
  export const translationModules: { scalar: Uint8Array; simd128: Uint8Array };
}

declare module 'seven-zip-wasm' {
  export const sevenZipWasm: string;
}
