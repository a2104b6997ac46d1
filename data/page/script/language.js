// The page in the reader's language: the language chosen from the browser's preferred ones, and
// the page's own words put in its elements (the words themselves are in texts.js).
import { Words, chooseLanguage } from "./texts.js";

export const wording = new Words(chooseLanguage(navigator.languages || [navigator.language]));

// A text as a CSS string, for the words the style sheet shows (content: var(...)).
const cssString = (text) => '"' + text.replace(/["\\]/g, "\\$&") + '"';

// The texts of the page's title, heading, filter box and buttons, and the words of the style
// sheet's, in the reader's language; the page's lang says which it is. The template's own are
// the English ones, for a browser that runs no script.
export function writePageTexts() {
  const root = document.documentElement;
  root.lang = wording.lang;
  document.title = wording.say("heading");
  const put = (element, write) => { if (element) write(element); };
  put(document.querySelector("h1"), (h1) => { h1.textContent = wording.say("heading"); });
  put(document.getElementById("qm-filter"), (input) => {
    // The long placeholder is cut where the box is narrow (a phone, or a window zoomed in): the
    // short one there, as the style sheet makes its letters smaller (page.css, 22rem).
    const narrow = matchMedia("(max-width: 22rem)");
    const hint = () => { input.placeholder = wording.say(narrow.matches ? "filterHintShort" : "filterHint"); };
    hint();
    narrow.addEventListener("change", hint);
    input.setAttribute("aria-label", wording.say("filterLabel"));
  });
  put(document.getElementById("qm-expand"), (button) => { button.textContent = wording.say("expandAll"); });
  put(document.getElementById("qm-collapse"), (button) => { button.textContent = wording.say("collapseAll"); });
  root.style.setProperty("--qm-empty-folder", cssString(wording.say("emptyFolder")));
}
