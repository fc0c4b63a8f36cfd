// Reading back what a page carries inside it: each block of data is base64 in its own script
// element (written by base64.cpp), so that no text in it can close the element or add markup.
/* exported Embedded */
const Embedded = (() => {
  "use strict";

  // The UTF-8 text of the block in the element `id`: "" when the element is missing or empty,
  // null when the block is not base64 (the page was edited, say). The caller names the block in
  // its own words.
  function text(id) {
    const holder = document.getElementById(id);
    const encoded = holder ? holder.textContent.trim() : "";
    let binary;
    try {
      binary = atob(encoded);
    } catch {
      return null;
    }
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return new TextDecoder("utf-8").decode(bytes);
  }

  return Object.freeze({ text });
})();
