function (options) {
  'use strict';
  // Runs in the application's own script world of the host page only: the page's scripts and
  // the chat frame never see the channel.
  if (window.top !== window || window.location.origin !== options.hostOrigin) return;
  var bridge = null;
  var waiting = [];
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.veldraSupport;
    waiting.forEach(function (m) { bridge.post(m); });
    waiting = [];
  });
  window.addEventListener('message', function (event) {
    if (event.source !== window || event.origin !== options.hostOrigin) return;
    var data = event.data;
    if (!data || typeof data.veldraBridge !== 'string') return;
    if (bridge) bridge.post(data.veldraBridge); else waiting.push(data.veldraBridge);
  });
}
