// The helpers the browser layer runs inside every page: resolving locator
// chains, reading elements and preparing them for trusted input. Defined once
// per document as globalThis.__quelvoNav (not enumerable, not writable) of the
// layer's own isolated world, never of the page's: the page's scripts can
// neither see it nor change the built-ins it uses.
//
// Every operation takes the list of matches first and answers a plain object:
//   {n}                          how many elements matched, when not one
//   {n: 1, estado: 'ok', ...}    done, with its values
//   {n: 1, estado: 'espera:..'}  not ready yet: the caller retries until its time-out
//   {n: 1, estado: 'error:..'}   can never work: the caller fails at once
(() => {
  'use strict';
  const NOMBRE = '__quelvoNav';
  if (globalThis[NOMBRE]) return;

  // Their text is never shown, so text matching never looks inside them.
  const IGNORADOS = new Set(['HEAD', 'SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE']);
  // Form controls whose content is not part of a label's text.
  const CONTROLES = new Set(['SELECT', 'TEXTAREA', 'BUTTON', 'INPUT']);
  const INPUT_BOTON = new Set(['button', 'submit', 'reset']);
  const INPUT_SIN_TEXTO = new Set(['checkbox', 'radio', 'file', 'submit', 'button', 'reset', 'image', 'hidden']);
  const INPUT_POR_VALOR = new Set(['date', 'time', 'datetime-local', 'month', 'week', 'color', 'range']);
  const ROLES_MARCABLES = new Set(['checkbox', 'radio', 'switch', 'menuitemcheckbox', 'menuitemradio']);
  // A page that is not in front gets no animation frames; this much later
  // the frame is taken as passed (a busy page in front gets its frame sooner).
  const ESPERA_MAXIMA_CUADRO_MS = 250;

  const normalizar = (s) => String(s ?? '').replace(/\s+/g, ' ').trim();

  const patrones = new Map();
  function expresion(t) {
    const clave = (t.i ? 'i/' : '/') + t.v;
    let re = patrones.get(clave);
    if (!re) {
      re = new RegExp(t.v, t.i ? 'i' : '');
      patrones.set(clave, re);
    }
    return re;
  }

  // t: {v: text, e: exact, p: pattern, i: pattern ignores case}
  function coincide(texto, t) {
    const n = normalizar(texto);
    if (t.p) return expresion(t).test(n);
    if (t.e) return n === normalizar(t.v);
    return n.toLowerCase().includes(normalizar(t.v).toLowerCase());
  }

  // The text of an element as text matching sees it: its text nodes, those
  // of script-like elements left out; a button-like input reads as its value.
  // Memoised for one resolution, since a parent's text holds its children's.
  function textos(saltar) {
    const cache = new Map();
    const texto = (el) => {
      let t = cache.get(el);
      if (t !== undefined) return t;
      if (el.tagName === 'INPUT' && INPUT_BOTON.has(el.type)) {
        t = el.value;
      } else {
        t = '';
        for (let n = el.firstChild; n; n = n.nextSibling) {
          if (n.nodeType === Node.TEXT_NODE) t += n.data;
          else if (n.nodeType === Node.ELEMENT_NODE && !IGNORADOS.has(n.tagName) && !saltar.has(n.tagName)) {
            t += texto(n);
          }
        }
      }
      cache.set(el, t);
      return t;
    };
    return texto;
  }
  const SIN_SALTOS = new Set();

  function ordenar(lista) {
    const unicos = [...new Set(lista)];
    return unicos.sort((a, b) =>
      a === b ? 0 : a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1);
  }

  // Descendants of every root, in document order and without repeats.
  function juntar(raices, deUna) {
    if (raices.length === 1) return deUna(raices[0]);
    return ordenar(raices.flatMap(deUna));
  }

  function porCss(raices, css) {
    return juntar(raices, (r) => [...r.querySelectorAll(css)]);
  }

  function elementosConTexto(raiz) {
    const salida = [];
    const filtro = (n) => (IGNORADOS.has(n.tagName) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT);
    const w = document.createTreeWalker(raiz, NodeFilter.SHOW_ELEMENT, filtro);
    for (let e = w.nextNode(); e; e = w.nextNode()) salida.push(e);
    return salida;
  }

  // The innermost elements whose text matches: a parent is left out when one
  // of its children matches on its own.
  function porTexto(raices, t) {
    const texto = textos(SIN_SALTOS);
    const resultados = new Map();
    const sirve = (el) => {
      let r = resultados.get(el);
      if (r === undefined) {
        r = coincide(texto(el), t);
        resultados.set(el, r);
      }
      return r;
    };
    return juntar(raices, (raiz) =>
      elementosConTexto(raiz).filter((el) => {
        if (!sirve(el)) return false;
        for (const h of el.children) if (!IGNORADOS.has(h.tagName) && sirve(h)) return false;
        return true;
      }));
  }

  // Controls named by a <label> (for= or wrapping), aria-labelledby or aria-label.
  function porEtiqueta(raices, t) {
    const textoEtiqueta = textos(CONTROLES);
    return juntar(raices, (raiz) => {
      const salida = [];
      for (const label of raiz.querySelectorAll('label')) {
        if (label.control && coincide(textoEtiqueta(label), t)) salida.push(label.control);
      }
      for (const el of raiz.querySelectorAll('[aria-labelledby]')) {
        const partes = el.getAttribute('aria-labelledby').split(/\s+/)
          .map((id) => document.getElementById(id)).filter(Boolean).map(textoEtiqueta);
        if (partes.length && coincide(partes.join(' '), t)) salida.push(el);
      }
      for (const el of raiz.querySelectorAll('[aria-label]')) {
        if (coincide(el.getAttribute('aria-label'), t)) salida.push(el);
      }
      return ordenar(salida);
    });
  }

  function porPlaceholder(raices, t) {
    return juntar(raices, (r) =>
      [...r.querySelectorAll('[placeholder]')].filter((el) => coincide(el.getAttribute('placeholder'), t)));
  }

  function nesimo(lista, i) {
    const el = lista[i < 0 ? lista.length + i : i];
    return el ? [el] : [];
  }

  function caja(el) {
    const r = el.getBoundingClientRect();
    return {x: r.x, y: r.y, w: r.width, h: r.height};
  }

  function visible(el) {
    const r = el.getBoundingClientRect();
    if (!(r.width > 0 && r.height > 0)) return false;
    return getComputedStyle(el).visibility === 'visible';
  }

  function habilitado(el) {
    if (el.matches(':disabled')) return false;
    return !el.closest('[aria-disabled="true"]');
  }

  function textoInterno(el) {
    return el instanceof HTMLElement ? el.innerText : el.textContent;
  }

  function describir(el) {
    let d = '<' + el.tagName.toLowerCase();
    if (el.id) d += ' id="' + el.id + '"';
    if (el.classList.length) d += ' class="' + el.className + '"';
    return d + '>';
  }

  const cuadro = () => new Promise((listo) => {
    let hecho = false;
    const fin = () => {
      if (!hecho) {
        hecho = true;
        listo();
      }
    };
    requestAnimationFrame(fin);
    setTimeout(fin, ESPERA_MAXIMA_CUADRO_MS);
  });

  function enVista(el) {
    const r = el.getBoundingClientRect();
    return r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
  }

  function desplazar(el) {
    if (!enVista(el)) el.scrollIntoView({block: 'center', inline: 'center', behavior: 'instant'});
  }

  // The centre of the first piece of the element's box inside the viewport.
  function puntoClick(el) {
    const ancho = document.documentElement.clientWidth || innerWidth;
    const alto = document.documentElement.clientHeight || innerHeight;
    for (const r of el.getClientRects()) {
      const x1 = Math.max(r.left, 0);
      const y1 = Math.max(r.top, 0);
      const x2 = Math.min(r.right, ancho);
      const y2 = Math.min(r.bottom, alto);
      if (x2 > x1 && y2 > y1 && (x2 - x1) * (y2 - y1) >= 1) return {x: (x1 + x2) / 2, y: (y1 + y2) / 2};
    }
    return null;
  }

  // What would receive a click at the point instead of the element, if anything.
  function tapadoPor(el, x, y) {
    let hit = document.elementFromPoint(x, y);
    while (hit && hit.shadowRoot) {
      const dentro = hit.shadowRoot.elementFromPoint(x, y);
      if (!dentro || dentro === hit) break;
      hit = dentro;
    }
    for (let n = hit; n; n = n.parentNode || n.host) if (n === el) return null;
    return hit ? describir(hit) : 'nada';
  }

  const ok = (extra) => Object.assign({n: 1, estado: 'ok'}, extra);
  const espera = (motivo) => ({n: 1, estado: 'espera:' + motivo});
  const error = (motivo) => ({n: 1, estado: 'error:' + motivo});
  const oculta = () => document.visibilityState === 'hidden';

  function uno(lista, hacer) {
    if (lista.length !== 1) return {n: lista.length};
    const el = lista[0];
    if (!el.isConnected) return espera('el elemento ya no está en la página');
    return hacer(el);
  }

  // A property as JSON: plain values as they are, anything else (an object,
  // a function) as nothing.
  function propiedad(el, nombre) {
    const v = el[nombre];
    return v === null || ['string', 'number', 'boolean'].includes(typeof v) ? v : null;
  }

  function leer(el, texto, vis, atributos, propiedades) {
    const r = {};
    if (texto) r.t = textoInterno(el);
    if (vis) r.v = visible(el);
    if (atributos.length) {
      r.a = {};
      for (const a of atributos) r.a[a] = el.getAttribute(a);
    }
    if (propiedades.length) {
      r.p = {};
      for (const p of propiedades) r.p[p] = propiedad(el, p);
    }
    return r;
  }

  const api = {
    resolver(pasos, lista) {
      let actual = lista ? [...lista] : [document];
      for (const p of pasos) {
        switch (p.t) {
          case 'css': actual = porCss(actual, p.v); break;
          case 'texto': actual = porTexto(actual, p.x); break;
          case 'etiqueta': actual = porEtiqueta(actual, p.x); break;
          case 'placeholder': actual = porPlaceholder(actual, p.x); break;
          case 'con_texto': {
            const texto = textos(SIN_SALTOS);
            actual = actual.filter((el) => coincide(texto(el), p.x));
            break;
          }
          case 'nth': actual = nesimo(actual, p.i); break;
          case 'visibles': actual = actual.filter(visible); break;
          default: throw new Error('paso desconocido: ' + p.t);
        }
      }
      return actual;
    },

    // Which accessible names match (before their elements are looked up).
    coinciden: (nombres, t) => nombres.map((n) => coincide(n, t)),

    // The elements of an accessibility query, in document order.
    ordenar: (elementos) => ordenar(elementos),

    contar: (lista) => ({estado: 'ok', v: lista.length}),

    leer: (lista, que, nombre) => uno(lista, (el) => {
      switch (que) {
        case 'texto': return ok({v: textoInterno(el)});
        case 'atributo': return ok({v: el.getAttribute(nombre)});
        case 'visible': return ok({v: visible(el)});
        case 'valor':
          if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) {
            return ok({v: el.value});
          }
          return error('no es un campo con valor');
        case 'marcado':
          if (el instanceof HTMLInputElement && (el.type === 'checkbox' || el.type === 'radio')) {
            return ok({v: el.checked});
          }
          if (ROLES_MARCABLES.has(el.getAttribute('role'))) return ok({v: el.getAttribute('aria-checked') === 'true'});
          return error('no es una casilla de verificación');
        case 'esperar_visible': return visible(el) ? ok() : espera('no es visible');
        default: return error('lectura desconocida: ' + que);
      }
    }),

    leerTodos: (lista, e) => ({
      estado: 'ok',
      v: lista.map((el) => {
        const r = leer(el, e.t, e.v, e.a, e.p);
        if (e.h) r.h = [...el.querySelectorAll(e.h)].map((h) => leer(h, e.ht, false, e.ha, e.hp));
        return r;
      }),
    }),

    prepararClick: (lista, forzado) => uno(lista, async (el) => {
      if (!forzado) {
        if (!visible(el)) return espera('no es visible');
        if (!habilitado(el)) return espera('está deshabilitado');
      }
      if (oculta()) return ok({oculta: true});
      desplazar(el);
      if (!forzado) {
        const antes = caja(el);
        await cuadro();
        const despues = caja(el);
        if (antes.x !== despues.x || antes.y !== despues.y || antes.w !== despues.w || antes.h !== despues.h) {
          return espera('se está moviendo');
        }
      }
      const p = puntoClick(el);
      if (!p) return espera('no tiene un punto visible donde hacer click');
      if (!forzado) {
        const tapa = tapadoPor(el, p.x, p.y);
        if (tapa) return espera('otro elemento recibiría el click: ' + tapa);
      }
      return ok({x: p.x, y: p.y});
    }),

    clickPropio: (lista) => uno(lista, (el) => {
      el.click();
      return ok();
    }),

    prepararLlenado: (lista) => uno(lista, (el) => {
      let porValor = false;
      if (el instanceof HTMLInputElement) {
        if (INPUT_SIN_TEXTO.has(el.type)) return error('no se puede escribir en un campo de tipo ' + el.type);
        porValor = INPUT_POR_VALOR.has(el.type);
      } else if (!(el instanceof HTMLTextAreaElement) && !el.isContentEditable) {
        return error('no es un campo de texto');
      }
      if (!visible(el)) return espera('no es visible');
      if (!habilitado(el)) return espera('está deshabilitado');
      if (el.readOnly) return espera('es de solo lectura');
      if (oculta()) return ok({oculta: true});
      el.focus();
      if (porValor) return ok({porValor: true});
      // What is typed here is a secret the layer keeps out of its records.
      const secreto = el instanceof HTMLInputElement && el.type === 'password';
      if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) {
        el.select();
      } else {
        const rango = document.createRange();
        rango.selectNodeContents(el);
        const seleccion = getSelection();
        seleccion.removeAllRanges();
        seleccion.addRange(rango);
      }
      return ok({porValor: false, secreto});
    }),

    asignarValor: (lista, valor) => uno(lista, (el) => {
      el.value = valor;
      el.dispatchEvent(new Event('input', {bubbles: true}));
      el.dispatchEvent(new Event('change', {bubbles: true}));
      return ok();
    }),

    seleccionar: (lista, valor) => uno(lista, (el) => {
      if (!(el instanceof HTMLSelectElement)) return error('no es una lista desplegable (select)');
      if (!habilitado(el)) return espera('está deshabilitada');
      const opcion = [...el.options].find((o) => o.value === valor);
      if (!opcion) return espera('no tiene una opción con valor "' + valor + '"');
      if (opcion.disabled) return espera('la opción "' + valor + '" está deshabilitada');
      for (const o of el.options) o.selected = o === opcion;
      el.dispatchEvent(new Event('input', {bubbles: true}));
      el.dispatchEvent(new Event('change', {bubbles: true}));
      return ok();
    }),

    desplazarALaVista: (lista) => uno(lista, async (el) => {
      if (!visible(el)) return espera('no es visible');
      desplazar(el);
      await cuadro();
      return ok();
    }),
  };

  Object.defineProperty(globalThis, NOMBRE, {value: Object.freeze(api), enumerable: false, writable: false});
})();
