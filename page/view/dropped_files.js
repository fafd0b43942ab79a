// The files of what was chosen or dropped, folders walked through their whole tree: each as
// {path, file}, or {path, error} where a file cannot be had, in the order of their paths. A
// path has '/' between its folders.

// Chosen through an input: a folder's files carry their path in webkitRelativePath.
export function chosenFiles(files) {
  return [...files].map((file) => ({ path: file.webkitRelativePath || file.name, file })).sort(byPath);
}

function byPath(a, b) {
  return a.path.localeCompare(b.path);
}

// A dropped folder, through its handle (which Chromium gives from file:// too) or, where the
// browser has none, through its entry: every file of the tree.
async function filesOfHandle(handle, path, found) {
  if (handle.kind === 'file') {
    try {
      found.push({ path, file: await handle.getFile() });
    } catch (error) {
      found.push({ path, error });
    }
    return;
  }
  const children = [];
  for await (const child of handle.values()) children.push(child);
  for (const child of children) await filesOfHandle(child, `${path}/${child.name}`, found);
}

async function filesOfEntry(entry, path, found) {
  if (entry.isFile) {
    try {
      found.push({ path, file: await new Promise((resolve, reject) => entry.file(resolve, reject)) });
    } catch (error) {
      found.push({ path, error });
    }
    return;
  }
  const reader = entry.createReader();
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    for (const child of batch) await filesOfEntry(child, `${path}/${child.name}`, found);
  }
}

// Everything is asked of a drop's items at once: they are emptied when its handler returns.
// Gives one promise for each item, of that item's files.
export function droppedItems(dataTransfer) {
  return [...dataTransfer.items].filter((item) => item.kind === 'file').map((item) => ({
    handle: item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : Promise.resolve(null),
    entry: item.webkitGetAsEntry ? item.webkitGetAsEntry() : null,
    file: item.getAsFile(),
  })).map(async (item) => {
    const handle = await item.handle;
    const found = [];
    try {
      if (handle) await filesOfHandle(handle, handle.name, found);
      else if (item.entry?.isDirectory) await filesOfEntry(item.entry, item.entry.name, found);
      else if (item.file) found.push({ path: item.file.name, file: item.file });
    } catch (error) {
      found.push({ path: handle?.name ?? item.entry?.name ?? item.file?.name ?? '?', error });
    }
    return found.sort(byPath);
  });
}

// Opened with the installed page from the desktop: the handles the launch gives, as if chosen.
export async function launchedFiles(handles) {
  const found = [];
  for (const handle of handles) await filesOfHandle(handle, handle.name, found);
  return found.sort(byPath);
}
