// Linked into the browser build (--js-library): emscripten's fsync would write the IndexedDB
// store out from inside SQLite's commit, pausing the program in a place it cannot be paused.
// The page writes its files out itself (web/index.html: when hidden, closed and every ten
// seconds), so an fsync only has to succeed.
mergeInto(LibraryManager.library, {
  fd_sync: function (fd) {
    return 0;
  },
});
