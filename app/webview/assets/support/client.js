// The support page script: shows the chat service's frame and relays between it and the
// application. Messages from the frame are taken only from that frame's window and origin;
// messages to the application carry the bridge key and go to this window only.
(function () {
  'use strict';
  var state = { key: null, config: null, origin: null, frame: null, loaded: false, visible: false };
  var KNOWN = ['identityRequired', 'loaded', 'connection', 'tokens', 'unread', 'preview', 'close', 'error',
               'download', 'openExternal', 'image'];

  function toApplication(message) {
    message.bridgeKey = state.key;
    window.postMessage({ veldraBridge: JSON.stringify([message]) }, window.location.origin);
  }

  function toFrame(message) {
    if (state.frame && state.frame.contentWindow) state.frame.contentWindow.postMessage(message, state.origin);
  }

  function pick(data) {
    var out = { type: data.type };
    switch (data.type) {
      case 'connection': out.connected = data.connected; break;
      case 'tokens': out.visitorToken = data.visitorToken; out.sessionToken = data.sessionToken; break;
      case 'unread': out.count = data.count; break;
      case 'preview': out.preview = data.preview; out.notificationCount = data.notificationCount; break;
      case 'error': out.recoverable = data.recoverable; break;
      case 'download': out.base64 = data.base64; out.name = data.name; break;
      case 'openExternal': case 'image': out.url = data.url; break;
    }
    return out;
  }

  window.addEventListener('message', function (event) {
    if (!state.frame || event.source !== state.frame.contentWindow || event.origin !== state.origin) return;
    var data = event.data;
    if (!data || typeof data !== 'object' || typeof data.type !== 'string') return;
    if (data.type === 'ready') {
      var c = state.config;
      // The sheet around the page has the one close button: the chat shows none of its own.
      toFrame({ type: 'configure', config: c.config, signed: c.signed === true, profile: c.profile || null,
                sessionToken: c.sessionToken, visitorToken: c.visitorToken, visible: state.visible, closeButton: false });
      return;
    }
    if (KNOWN.indexOf(data.type) < 0) return;
    if (data.type === 'loaded') state.loaded = true;
    toApplication(pick(data));
  });

  window.VeldraSupport = {
    init: function (config) {
      if (state.config || !config || typeof config.bridgeKey !== 'string' || typeof config.expectedBaseURL !== 'string') return false;
      state.key = config.bridgeKey;
      state.config = config;
      state.origin = config.expectedBaseURL;
      state.visible = config.visible === true;
      var frame = document.createElement('iframe');
      frame.title = 'Support chat';
      frame.referrerPolicy = 'no-referrer';
      frame.src = state.origin + '/widget?inbox_id=' + encodeURIComponent(config.expectedInboxID);
      document.body.appendChild(frame);
      state.frame = frame;
      return true;
    },
    sync: function () {
      if (!state.config) return false;
      return state.loaded ? true : null;
    },
    setVisible: function (visible) {
      state.visible = visible === true;
      toFrame({ type: 'visible', visible: state.visible });
    },
    openConversation: function (id) { toFrame({ type: 'openConversation', conversation: String(id) }); },
    provideIdentity: function (token) { toFrame({ type: 'identity', token: String(token) }); },
    destroy: function () {
      if (state.frame) state.frame.remove();
      state.frame = null;
    }
  };
})();
