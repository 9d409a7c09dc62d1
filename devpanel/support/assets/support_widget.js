// The chat frame: talks to this origin's chat API and to the host page that embeds it. The
// host is learned from its "configure" message; after that everything goes to that origin
// only. Message texts are put in as text, never as markup.
(function () {
  'use strict';
  var API = '/api/v1/widget/chat';
  var inboxId = new URLSearchParams(location.search).get('inbox_id') || '';
  var host = null;            // origin of the host page, from its configure message
  var cfg = null;             // the configure message
  var token = '';             // the chat session token in use
  var visible = false;
  var current = null;         // uuid of the conversation shown
  var shown = {};             // message ids already on screen
  var live = null;            // the live channel's abort controller
  var liveDelay = 1000;
  var loaded = false;
  var $ = function (id) { return document.getElementById(id); };

  function toHost(message) {
    if (host) window.parent.postMessage(message, host);
  }

  function request(method, path, body, bearer) {
    var headers = { 'Accept': 'application/json', 'X-Libredesk-Inbox-ID': inboxId };
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    if (bearer !== '') headers['Authorization'] = 'Bearer ' + (bearer === undefined ? token : bearer);
    return fetch(API + path, { method: method, headers: headers, credentials: 'omit', cache: 'no-store',
                               body: body === undefined ? undefined : JSON.stringify(body) })
      .then(function (res) {
        return res.json().catch(function () { return null; }).then(function (json) {
          if (!res.ok || !json || json.status !== 'success') {
            var e = new Error((json && json.message) || ('status ' + res.status));
            e.status = res.status;
            throw e;
          }
          return json.data;
        });
      });
  }

  function setStatus(text) { $('status').textContent = text; }
  function showError(text) { $('error').textContent = text || ''; }

  function render(m) {
    if (shown[m.id]) return;
    shown[m.id] = true;
    var list = $('messages');
    var empty = list.querySelector('.empty');
    if (empty) empty.remove();
    var agent = m.author && (m.author.type === 'agent' || m.author.type === 'ai_assistant');
    var item = document.createElement('div');
    item.className = 'message ' + (agent ? 'agent' : 'contact');
    if (agent) {
      var who = document.createElement('span');
      who.className = 'who';
      who.textContent = [m.author.first_name, m.author.last_name].filter(Boolean).join(' ');
      item.appendChild(who);
    }
    item.appendChild(document.createTextNode(m.text_content || ''));
    list.appendChild(item);
    list.scrollTop = list.scrollHeight;
  }

  function reportUnread(conversations) {
    var count = 0;
    conversations.forEach(function (c) { count += c.unread_message_count || 0; });
    toHost({ type: 'unread', count: count });
  }

  // Read while the page shows: the service forgets the unread count.
  function markSeen() {
    if (!visible || !current) return Promise.resolve();
    return request('POST', '/conversations/' + current + '/update-last-seen', {})
      .then(function () { toHost({ type: 'unread', count: 0 }); }, function () {});
  }

  function showConversation(uuid) {
    return request('GET', '/conversations/' + encodeURIComponent(uuid)).then(function (c) {
      if (current && current !== c.uuid) {
        var list = $('messages');
        while (list.firstChild) list.removeChild(list.firstChild);
        shown = {};
      }
      current = c.uuid;
      (c.messages || []).forEach(render);
      return markSeen();
    });
  }

  function loadConversations() {
    return request('GET', '/conversations').then(function (list) {
      list = list || [];
      var newest = null;
      list.forEach(function (c) {
        var at = c.last_message ? c.last_message.created_at : c.created_at;
        if (!newest || at > newest.at) newest = { uuid: c.uuid, at: at };
      });
      if (!visible) reportUnread(list);
      return newest ? showConversation(newest.uuid) : null;
    });
  }

  function preview(m, conversation) {
    return { conversation: m.conversation_uuid, key: m.uuid,
             name: [m.author.first_name, m.author.last_name].filter(Boolean).join(' '),
             text: m.text_content || '', truncated: false,
             notificationCount: conversation ? conversation.notification_unread_message_count : undefined };
  }

  function onLive(event) {
    if (event.type !== 'message' || !event.message) return;
    var m = event.message;
    if (!current) current = m.conversation_uuid;
    if (m.conversation_uuid === current) render(m);
    var agent = m.author && m.author.type === 'agent';
    if (!agent) return;
    if (visible && m.conversation_uuid === current) { markSeen(); return; }
    var p = preview(m, event.conversation);
    var count = p.notificationCount;
    delete p.notificationCount;
    toHost({ type: 'preview', preview: p, notificationCount: count });
    if (event.conversation) toHost({ type: 'unread', count: event.conversation.unread_message_count || 0 });
  }

  // The live channel: one JSON object per line; reopened after a pause when it ends.
  function openLive() {
    if (live) return;
    live = new AbortController();
    var signal = live.signal;
    var connected = false;
    var ended = function (retry) {
      live = null;
      if (connected) { toHost({ type: 'connection', connected: false }); setStatus('Reconnecting…'); }
      if (!retry || signal.aborted) return;
      setTimeout(openLive, liveDelay);
      liveDelay = Math.min(liveDelay * 2, 30000);
    };
    fetch(API + '/live', { headers: { 'Accept': 'application/x-ndjson', 'Authorization': 'Bearer ' + token,
                                      'X-Libredesk-Inbox-ID': inboxId }, credentials: 'omit', cache: 'no-store',
                           signal: signal })
      .then(function (res) {
        if (!res.ok || !res.body) { ended(res.status !== 401 && res.status !== 410); return; }
        var reader = res.body.getReader();
        var decoder = new TextDecoder();
        var buffer = '';
        var pump = function () {
          return reader.read().then(function (step) {
            if (step.done) { ended(true); return; }
            buffer += decoder.decode(step.value, { stream: true });
            var lines = buffer.split('\n');
            buffer = lines.pop();
            lines.forEach(function (line) {
              if (!line) return;
              var event;
              try { event = JSON.parse(line); } catch (e) { return; }
              if (event.type === 'hello' && !connected) {
                connected = true;
                liveDelay = 1000;
                setStatus('Online');
                toHost({ type: 'connection', connected: true });
              }
              onLive(event);
            });
            return pump();
          });
        };
        return pump();
      })
      .catch(function () { ended(true); });
  }

  function ready() {
    $('send').disabled = $('input').value.trim() === '';
    if (!loaded) { loaded = true; toHost({ type: 'loaded' }); }
    openLive();
  }

  function failed() {
    setStatus('Unavailable');
    toHost({ type: 'error', recoverable: false });
  }

  function useToken(t) {
    token = t;
    return loadConversations().then(ready);
  }

  // A visitor resumes with the tokens the program kept, or starts anew.
  function startVisitor() {
    var kept = [cfg.sessionToken, cfg.visitorToken].filter(function (t) { return typeof t === 'string' && t; });
    var attempt = function (i) {
      if (i >= kept.length) return null;
      return request('GET', '/auth/me', undefined, kept[i]).then(function (me) {
        return me && me.is_visitor ? kept[i] : attempt(i + 1);
      }, function () { return attempt(i + 1); });
    };
    return Promise.resolve(attempt(0)).then(function (t) {
      if (t) {
        if (t !== cfg.sessionToken) toHost({ type: 'tokens', visitorToken: cfg.visitorToken || t, sessionToken: t });
        return useToken(t);
      }
      var profile = cfg.profile || {};
      return request('POST', '/auth/visitor', { email: profile.email || null,
                                                contact_custom_attributes: profile.contact_custom_attributes || {} }, '')
        .then(function (v) {
          toHost({ type: 'tokens', visitorToken: v.visitor_token, sessionToken: v.session_token });
          return useToken(v.session_token);
        });
    }).catch(failed);
  }

  function onIdentity(jwt) {
    if (!cfg || !cfg.signed || token) return;
    request('POST', '/auth/exchange', { jwt: jwt }, '').then(function (d) { return useToken(d.session_token); })
      .catch(failed);
  }

  function send(text) {
    var sending = current
      ? request('POST', '/conversations/' + current + '/messages', { message: text }).then(render)
      : request('POST', '/conversations', { message: text }).then(function (c) {
          current = c.uuid;
          (c.messages || []).forEach(render);
        });
    return sending;
  }

  $('composer').addEventListener('submit', function (e) {
    e.preventDefault();
    var input = $('input');
    var text = input.value.trim();
    if (!text || !token) return;
    $('send').disabled = true;
    showError('');
    send(text).then(function () { input.value = ''; }, function () {
      showError('Could not send the message. Please try again.');
    }).then(function () { $('send').disabled = input.value.trim() === ''; input.focus(); });
  });
  $('input').addEventListener('input', function () { $('send').disabled = !token || this.value.trim() === ''; });
  $('input').addEventListener('keydown', function (e) {
    if (e.key === 'Enter' && !e.shiftKey && !e.isComposing) {
      e.preventDefault();
      $('composer').requestSubmit();
    }
  });
  $('close').addEventListener('click', function () { toHost({ type: 'close' }); });
  // An opened chat is ready for typing: the keyboard goes to the message field.
  function focusComposer() { $('input').focus({ preventScroll: true }); }

  window.addEventListener('message', function (event) {
    if (event.source !== window.parent || event.source === window) return;
    var data = event.data;
    if (!data || typeof data !== 'object' || typeof data.type !== 'string') return;
    if (data.type === 'configure') {
      if (cfg || !data.config || data.config.inboxID !== inboxId) return;
      host = event.origin;
      cfg = data;
      visible = data.visible === true;
      // A host that closes the chat itself asks for no close button in it.
      if (data.closeButton === false) $('close').hidden = true;
      if (visible) focusComposer();
      if (data.signed) toHost({ type: 'identityRequired' }); else startVisitor();
      return;
    }
    if (event.origin !== host) return;
    if (data.type === 'visible') {
      visible = data.visible === true;
      markSeen();
      if (visible) focusComposer();
    }
    if (data.type === 'identity' && typeof data.token === 'string') onIdentity(data.token);
    if (data.type === 'openConversation' && typeof data.conversation === 'string' && token) {
      showConversation(data.conversation).catch(function () {});
    }
  });

  if (window.parent !== window) window.parent.postMessage({ type: 'ready' }, '*');
})();
