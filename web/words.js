// A command line as the page's ?args= gives it, split into words the way a
// shell splits simple ones: at spaces, with "double" or 'single' quotes
// holding a word together ("--start-time '1994-04-01 12:00:00'").
export function splitWords(text) {
  const words = [];
  let word = null;
  let quote = null;
  for (const ch of text) {
    if (quote) {
      if (ch === quote) quote = null;
      else word += ch;
    } else if (ch === '"' || ch === "'") {
      quote = ch;
      word ??= '';
    } else if (/\s/.test(ch)) {
      if (word !== null) words.push(word);
      word = null;
    } else {
      word = (word ?? '') + ch;
    }
  }
  if (word !== null) words.push(word);
  return words;
}
