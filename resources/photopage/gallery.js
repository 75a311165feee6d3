// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The photo page's gallery, run by the program in a world of its own once the page's
// text is in (the page carries no script). It reads the page's photos, adds a strip of
// thumbnails after the plant's card and an enlarged view over the page, and leaves the
// page's own blocks as they are. Everything it shows from the catalogue goes in as
// text or as a copy of the page's own (already escaped) credit line.
// Called as (texts, css); texts.unavailable is the line for a photo that cannot load.
(function (texts, css) {
  'use strict';
  if (window.verdalisGallery)
    return;

  const make = (tag, className, text) => {
    const element = document.createElement(tag);
    if (className)
      element.className = className;
    if (text !== undefined)
      element.textContent = text;
    return element;
  };
  const button = (className, label, symbol) => {
    const element = make('button', className, symbol);
    element.type = 'button';
    element.setAttribute('aria-label', label);
    element.title = label;
    return element;
  };

  const style = make('style', '', css);
  document.head.appendChild(style);

  // The page's photos in its order: each block is the caption, the photo, the credit.
  const photos = Array.from(document.querySelectorAll('body > p > img')).map(image => {
    const block = image.parentElement;
    const before = block.previousElementSibling;
    const after = block.nextElementSibling;
    const caption = before ? before.textContent.replace(/^<|>$/g, '').trim() : '';
    const credit = after && after.classList.contains('credit') ? after : null;
    const shown = image.getAttribute('src') || '';
    const versions = [image.getAttribute('data-large'), shown, image.getAttribute('data-fallback')]
      .filter((address, at, all) => address && all.indexOf(address) === at);
    return {image, caption, credit, shown, fallback: image.getAttribute('data-fallback') || '', versions};
  });

  // A photo of the page that cannot load tries its fallback, then gives way to a line
  // that says so. Error events do not bubble: listen as they go down.
  const unavailable = image => {
    if (image.dataset.verdalisTried !== '1' && image.getAttribute('data-fallback')) {
      image.dataset.verdalisTried = '1';
      image.src = image.getAttribute('data-fallback');
      return;
    }
    if (image.parentNode)
      image.parentNode.replaceChild(document.createTextNode(texts.unavailable), image);
  };
  for (const photo of photos) {
    if (photo.image.complete && photo.image.naturalWidth === 0 && photo.image.getAttribute('src'))
      unavailable(photo.image);
  }
  document.addEventListener('error', event => {
    const target = event.target;
    if (target.tagName === 'IMG' && photos.some(photo => photo.image === target))
      unavailable(target);
  }, true);

  if (photos.length === 0) {
    window.verdalisGallery = {escape: () => false};
    return;
  }

  const describe = photo => [photo.caption, photo.credit ? photo.credit.textContent : '']
    .filter(part => part).join(' · ') || ('照片 ' + (photos.indexOf(photo) + 1));

  // The strip: one focusable thumbnail per photo, its caption and credit as its name.
  const strip = make('div', 'verdalis-strip');
  strip.setAttribute('role', 'list');
  strip.setAttribute('aria-label', '照片一览');
  const thumbs = photos.map((photo, index) => {
    const thumb = button('verdalis-thumb', describe(photo));
    thumb.setAttribute('role', 'listitem');
    const image = make('img');
    image.alt = '';
    image.addEventListener('error', () => {
      if (photo.fallback && image.getAttribute('src') !== photo.fallback) {
        image.src = photo.fallback;
      } else {
        image.remove();
        thumb.textContent = String(index + 1);
      }
    });
    image.src = photo.shown;
    thumb.appendChild(image);
    thumb.addEventListener('click', () => open(index, thumb));
    strip.appendChild(thumb);
    return thumb;
  });
  const card = document.querySelector('body > div.card');
  if (card)
    card.after(strip);
  else
    document.body.prepend(strip);
  photos.forEach((photo, index) => {
    photo.image.addEventListener('click', () => open(index, thumbs[index]));
  });

  // The enlarged view.
  const overlay = make('div', 'verdalis-overlay');
  overlay.hidden = true;
  overlay.tabIndex = -1;
  overlay.setAttribute('role', 'dialog');
  overlay.setAttribute('aria-modal', 'true');
  overlay.setAttribute('aria-label', '放大的照片');
  const stage = make('div', 'verdalis-stage');
  const large = make('img');
  large.alt = '';
  large.draggable = false;
  const loading = make('div', 'verdalis-loading', '载入中…');
  loading.setAttribute('role', 'status');
  const offline = make('p', 'verdalis-offline', texts.unavailable);
  offline.hidden = true;
  stage.append(large, loading, offline);
  const info = make('div', 'verdalis-info');
  const caption = make('p', 'verdalis-caption');
  const credit = make('div', 'verdalis-credit');
  info.append(caption, credit);
  const bar = make('div', 'verdalis-bar');
  const counter = make('span', 'verdalis-counter');
  counter.setAttribute('aria-live', 'polite');
  const previous = button('verdalis-previous', '上一张（←）', '←');
  const next = button('verdalis-next', '下一张（→）', '→');
  const zoomOut = button('verdalis-zoom-out', '缩小（−）', '−');
  const zoomIn = button('verdalis-zoom-in', '放大（+）', '+');
  const close = button('verdalis-close', '关闭（Esc）', '×');
  bar.append(counter, previous, next, zoomOut, zoomIn, close);
  overlay.append(stage, info, bar);
  document.body.appendChild(overlay);

  const zoomSteps = [1, 1.5, 2, 3, 4, 6];
  const state = {index: -1, opener: null, zoom: 0, x: 0, y: 0, attempt: 0, overflow: ''};

  const place = () => {
    const scale = zoomSteps[state.zoom];
    if (scale === 1) {
      state.x = 0;
      state.y = 0;
    }
    large.style.transform = 'translate(' + state.x + 'px, ' + state.y + 'px) scale(' + scale + ')';
    stage.classList.toggle('zoomed', scale > 1);
  };
  const zoomTo = step => {
    const bounded = Math.max(0, Math.min(zoomSteps.length - 1, step));
    if (bounded !== state.zoom) {
      const ratio = zoomSteps[bounded] / zoomSteps[state.zoom];
      state.x *= ratio;
      state.y *= ratio;
      state.zoom = bounded;
    }
    place();
  };

  const tryVersion = () => {
    const photo = photos[state.index];
    if (state.attempt >= photo.versions.length) {
      loading.hidden = true;
      large.hidden = true;
      large.removeAttribute('src');
      offline.hidden = false;
      return;
    }
    large.src = photo.versions[state.attempt];
  };
  large.addEventListener('load', () => {
    loading.hidden = true;
    large.hidden = false;
  });
  large.addEventListener('error', () => {
    if (state.index < 0 || !large.getAttribute('src'))
      return;
    ++state.attempt;
    tryVersion();
  });

  const show = index => {
    state.index = Math.max(0, Math.min(photos.length - 1, index));
    const photo = photos[state.index];
    state.zoom = 0;
    state.attempt = 0;
    place();
    counter.textContent = (state.index + 1) + ' / ' + photos.length;
    caption.textContent = photo.caption;
    credit.replaceChildren();
    if (photo.credit)
      credit.appendChild(photo.credit.cloneNode(true));
    large.alt = describe(photo);
    offline.hidden = true;
    loading.hidden = false;
    large.hidden = true;
    previous.disabled = state.index === 0;
    next.disabled = state.index === photos.length - 1;
    tryVersion();
  };

  function open(index, opener) {
    state.opener = opener;
    if (overlay.hidden) {
      state.overflow = document.documentElement.style.overflow;
      document.documentElement.style.overflow = 'hidden';
    }
    overlay.hidden = false;
    show(index);
    close.focus();
  }

  const hide = () => {
    if (overlay.hidden)
      return false;
    overlay.hidden = true;
    large.removeAttribute('src');
    state.index = -1;
    document.documentElement.style.overflow = state.overflow;
    if (state.opener)
      state.opener.focus();
    return true;
  };

  previous.addEventListener('click', () => show(state.index - 1));
  next.addEventListener('click', () => show(state.index + 1));
  zoomIn.addEventListener('click', () => zoomTo(state.zoom + 1));
  zoomOut.addEventListener('click', () => zoomTo(state.zoom - 1));
  close.addEventListener('click', hide);

  // Keys while the view is open; Esc comes from the program (see escape below).
  document.addEventListener('keydown', event => {
    if (overlay.hidden || event.altKey || event.metaKey)
      return;
    let handled = true;
    switch (event.key) {
    case 'ArrowLeft': show(state.index - 1); break;
    case 'ArrowRight': show(state.index + 1); break;
    case 'Home': show(0); break;
    case 'End': show(photos.length - 1); break;
    case '+': case '=': zoomTo(state.zoom + 1); break;
    case '-': case '_': zoomTo(state.zoom - 1); break;
    case '0': zoomTo(0); break;
    case 'Escape': hide(); break;
    case 'Tab': {
      // Focus stays in the view: from the last control to the first and back.
      const controls = Array.from(overlay.querySelectorAll('button:not([disabled]), a[href]'));
      const at = controls.indexOf(document.activeElement);
      const to = event.shiftKey ? (at <= 0 ? controls.length - 1 : at - 1)
                                : (at < 0 || at === controls.length - 1 ? 0 : at + 1);
      controls[to].focus();
      break;
    }
    default: handled = false;
    }
    if (handled) {
      event.preventDefault();
      event.stopPropagation();
    }
  }, true);
  document.addEventListener('focusin', event => {
    if (!overlay.hidden && !overlay.contains(event.target))
      close.focus();
  });

  // Zoom with Ctrl and the wheel, or a double click; drag to pan a zoomed photo, or
  // swipe to the next or the one before.
  stage.addEventListener('wheel', event => {
    if (!event.ctrlKey)
      return;
    event.preventDefault();
    zoomTo(state.zoom + (event.deltaY < 0 ? 1 : -1));
  }, {passive: false});
  large.addEventListener('dblclick', event => {
    event.preventDefault();
    zoomTo(state.zoom > 0 ? 0 : 2);
  });
  let drag = null;
  stage.addEventListener('pointerdown', event => {
    if (event.button !== 0 || event.target.closest('button, a'))
      return;
    drag = {id: event.pointerId, x: event.clientX, y: event.clientY, fromX: state.x, fromY: state.y};
    stage.setPointerCapture(event.pointerId);
  });
  stage.addEventListener('pointermove', event => {
    if (!drag || drag.id !== event.pointerId || state.zoom === 0)
      return;
    state.x = drag.fromX + event.clientX - drag.x;
    state.y = drag.fromY + event.clientY - drag.y;
    place();
  });
  const endDrag = event => {
    if (!drag || drag.id !== event.pointerId)
      return;
    const dx = event.clientX - drag.x;
    const dy = event.clientY - drag.y;
    drag = null;
    if (state.zoom === 0 && Math.abs(dx) > 50 && Math.abs(dx) > 2 * Math.abs(dy))
      show(state.index + (dx < 0 ? 1 : -1));
  };
  stage.addEventListener('pointerup', endDrag);
  stage.addEventListener('pointercancel', () => { drag = null; });

  // For the program: Esc closes the view when it is open (true), else it is the
  // window's to close (false).
  window.verdalisGallery = {
    escape: hide,
    state: () => ({open: !overlay.hidden, index: state.index, zoom: zoomSteps[state.zoom]}),
  };
})
