// Put before the node build's program (--pre-js): the game's own settings from node's
// environment, which emscripten does not pass on by itself.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ['ZUMBLY_ASSETS'].forEach(function (name) {
    if (process.env[name] !== undefined) ENV[name] = process.env[name];
  });
});
