// Work left for the time between frames.

export const SLICE_MS = 8; // the longest piece of background work between two frames

// Work left for later: the items (folders, groups) whose flag in `due` the returned function
// sets are done by finish(item), which clears the flag, in pieces between frames, the first once
// the change that left them is on screen. A piece does at most `most` items (or as much work as
// `most` items, where finish returns how much it did) and reads the clock every `every`;
// `first(until)`, when given, is work that goes before theirs and tells whether it is all done.
export function laterWork(due, finish, most, every, first) {
  let list = [], next = 0, timer = 0;
  function piece() {
    const until = performance.now() + SLICE_MS;
    let done = 0;
    if (first && !first(until)) {
      timer = setTimeout(piece, 0);
      return;
    }
    while (next < list.length && done < most && (next % every != 0 || performance.now() < until)) {
      const item = list[next++];
      if (due[item]) {
        const work = finish(item);
        done += work === undefined ? 1 : work;
      }
    }
    if (next < list.length) {
      timer = setTimeout(piece, 0);
    } else {
      list = [];
      next = 0;
      timer = 0;
    }
  }
  return function (item) {
    if (due[item]) return;
    due[item] = 1;
    list.push(item);
    if (!timer) timer = requestAnimationFrame(() => { timer = setTimeout(piece, 0); });
  };
}
