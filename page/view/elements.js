// An element of the page's own making.
export function element(tag, className) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  return made;
}
