// Runs before the game's main: the browser's storage at /data, filled before the game reads its
// save, and written back whenever the game asks (FlushWebStorage) and when the page goes away.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('qb-storage');
  FS.syncfs(true, function (err) {
    if (err) console.error('quenbrook: the saved data does not load: ' + err);
    removeRunDependency('qb-storage');
  });
});

(function () {
  var writing = false, again = false;
  // One write at a time; asks made during one become a single write after it.
  Module.qbFlushStorage = function () {
    if (writing) { again = true; return; }
    writing = true;
    FS.syncfs(false, function (err) {
      writing = false;
      if (err) console.error('quenbrook: the data does not save: ' + err);
      Module.qbFlushes = (Module.qbFlushes || 0) + 1;
      if (again) { again = false; Module.qbFlushStorage(); }
    });
  };
})();

// Browsers start audio only after the player touches the page.
(function () {
  function resume() {
    if (typeof AL !== 'undefined' && AL.currentCtx && AL.currentCtx.audioCtx.state !== 'running')
      AL.currentCtx.audioCtx.resume();
  }
  ['touchend', 'mouseup', 'keydown'].forEach(function (type) {
    window.addEventListener(type, resume, { capture: true, passive: true });
  });
})();
