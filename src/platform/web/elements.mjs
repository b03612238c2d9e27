// @ts-check
// The one way the page's views (the table, the pictures) make their
// elements: a tag with its class, appended to its parent.

/**
 * @param {Document} doc
 * @param {string} tag
 * @param {string} className
 * @param {HTMLElement} parent
 * @returns {HTMLElement}
 */
export function appended(doc, tag, className, parent) {
  const element = doc.createElement(tag);
  element.className = className;
  parent.appendChild(element);
  return element;
}
