// Acting on elements in a real page: the waits of a click and what a forced
// click skips, the element's own click, typing any text, ticking, choosing
// an option, dialogs that would block the page, and scripts.

#include <gtest/gtest.h>

#include "sitio.h"

namespace {

using navegador::Json;
using navegador::Milisegundos;
using navegador::OpcionesClick;

// Every click on a button is counted by its id; every click on the document
// is recorded with where it landed.
const char* const kPagina = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>Acciones</title>
<style>
  body { margin: 0; font: 16px sans-serif; }
  #capa { position: fixed; left: 0; top: 0; width: 100%; height: 120px; background: rgba(0,0,0,.2); }
  #mueve { position: relative; }
  #lejos { margin-top: 3000px; }
</style></head>
<body>
<div style="height: 40px"><button id="tapado">Tapado</button></div>
<div id="capa"></div>
<div style="margin-top: 140px">
  <button id="mueve">En movimiento</button>
  <button id="deshabilitado" disabled>Siempre deshabilitado</button>
  <button id="se-habilita" disabled>Se habilita</button>
  <button id="se-muestra" style="display:none">Se muestra</button>
  <button id="oculto" style="display:none">Oculto</button>
  <span id="hueco"></span>
</div>
<div id="formulario">
  <input id="campo" value="texto viejo">
  <textarea id="area">viejo</textarea>
  <div id="editable" contenteditable="true">viejo</div>
  <input id="solo-lectura" readonly value="fijo">
  <input id="fecha" type="date">
  <input id="casilla" type="checkbox">
  <span id="aria-casilla" role="checkbox" aria-checked="false" tabindex="0">Acepto</span>
  <select id="lista"><option value="a">Uno</option><option value="b">Dos</option><option value="c" disabled>Tres</option></select>
  <button id="alerta">Alerta</button>
  <button id="pregunta">Pregunta</button>
</div>
<button id="lejos">Lejos</button>
<script>
  window.clicks = {};
  window.golpes = [];
  window.eventos = [];
  document.addEventListener('click', (e) => {
    const id = e.target.id || '(sin id)';
    window.clicks[id] = (window.clicks[id] || 0) + 1;
    window.golpes.push({id, confiable: e.isTrusted, x: e.clientX, y: e.clientY});
  });
  for (const id of ['campo', 'area', 'lista', 'fecha'])
    for (const tipo of ['input', 'change'])
      document.getElementById(id).addEventListener(tipo, (e) => window.eventos.push(id + ':' + tipo));
  document.getElementById('aria-casilla').addEventListener('click', (e) => {
    e.target.setAttribute('aria-checked', String(e.target.getAttribute('aria-checked') !== 'true'));
  });
  document.getElementById('alerta').addEventListener('click', () => { alert('hola'); window.tras_alerta = true; });
  document.getElementById('pregunta').addEventListener('click', () => { window.respuesta = confirm('¿Seguro?'); });
  // Moves on every frame, so no two frames see it in the same place.
  const mueve = document.getElementById('mueve');
  let x = 0;
  requestAnimationFrame(function paso() {
    x = (x + 7) % 300;
    mueve.style.left = x + 'px';
    requestAnimationFrame(paso);
  });
  setTimeout(() => {
    document.getElementById('se-habilita').disabled = false;
    document.getElementById('se-muestra').style.display = '';
    const b = document.createElement('button');
    b.id = 'tarde';
    b.textContent = 'Llegó tarde';
    document.getElementById('hueco').appendChild(b);
  }, 400);
</script>
</body></html>)html";

// The page is opened once for the suite and not by the tests themselves, so a test added here
// should not count on untouched counters, fields or scroll position.
class Acciones : public pruebas::ConUnaPagina {
 protected:
  static void SetUpTestSuite() { abrir_pagina(kPagina); }
  // An id that was never clicked is undefined in the page; the fallback to 0 keeps the conversion
  // to int valid.
  int clicks(const std::string& id) { return pagina().evaluar("window.clicks['" + id + "'] || 0").get<int>(); }
  bool hubo_evento(const std::string& evento) {
    // The name travels as an argument and not inside the script's text, so it needs no quoting.
    return pagina().evaluar_funcion("e => window.eventos.includes(e)", {evento}).get<bool>();
  }
};

// One row is one attempt: the button's id, whether the checks are skipped, and how it must end.
struct CasoClick {
  const char* id;
  bool forzado;
  bool logra;          // the click is made within its time
  const char* motivo;  // part of the time-out message otherwise
};

TEST_F(Acciones, UnClickEsperaLoQueHaceFaltaYUnoForzadoNo) {
  // The order counts. "tarde" goes first because it does not exist until 400 ms after the page's
  // script runs, and later rows may find their button ready. The unforced row for "tapado" comes
  // before the forced one, and the counts at the end depend on the first leaving no click. Forcing
  // skips the checks for cover and movement, but "oculto" has no box and so no point to click,
  // forced or not.
  const std::vector<CasoClick> casos = {
      {"tarde", false, true, ""},
      {"se-habilita", false, true, ""},
      {"se-muestra", false, true, ""},
      {"lejos", false, true, ""},
      {"tapado", false, false, "otro elemento recibiría el click: <div id=\"capa\">"},
      {"mueve", false, false, "se está moviendo"},
      {"deshabilitado", false, false, "está deshabilitado"},
      {"oculto", false, false, "no es visible"},
      {"tapado", true, true, ""},
      {"mueve", true, true, ""},
      {"oculto", true, false, "no tiene un punto visible donde hacer click"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.id) + (caso.forzado ? " forzado" : ""));
    // A copy of the whole record of clicks, compared after a failed attempt to show that nothing
    // was clicked, on the button or elsewhere.
    const std::string golpes_antes = pagina().evaluar("JSON.stringify(window.golpes)").get<std::string>();
    // Long enough for what appears after 400 ms; short for what never will.
    const Milisegundos tiempo(caso.logra ? 10000 : 600);
    auto boton = pagina().localizar("#" + std::string(caso.id));
    if (caso.logra) {
      ASSERT_NO_THROW(boton.click({caso.forzado, tiempo}));
      // The last entry is the click just made. Its target may be another element, as with the
      // forced click on "tapado", so only its trust and its position are checked.
      const Json golpe = pagina().evaluar("window.golpes[window.golpes.length - 1]");
      EXPECT_TRUE(golpe["confiable"].get<bool>()) << "un click de verdad, no uno simulado en la página";
      // The point lies inside the element's box, whatever was on top of it.
      // A moving element's box is already elsewhere by the time it is read.
      if (std::string(caso.id) == "mueve") continue;
      const Json caja =
          boton.evaluar("el => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; }");
      // One pixel of slack on each side absorbs fractional edges: a box from 8.4 to 90.2 accepts x
      // from 7.4 to 91.2.
      EXPECT_GE(golpe["x"].get<double>(), caja[0].get<double>() - 1);
      EXPECT_LE(golpe["x"].get<double>(), caja[2].get<double>() + 1);
      EXPECT_GE(golpe["y"].get<double>(), caja[1].get<double>() - 1);
      EXPECT_LE(golpe["y"].get<double>(), caja[3].get<double>() + 1);
    } else {
      try {
        boton.click({caso.forzado, tiempo});
        FAIL() << "el click no debió hacerse";
      } catch (const navegador::TiempoAgotado& e) {
        // The message must give the reason the click was held back, not just that time ran out;
        // for "tapado" it even names the element on top.
        EXPECT_NE(std::string(e.what()).find(caso.motivo), std::string::npos) << e.what();
      }
      EXPECT_EQ(pagina().evaluar("JSON.stringify(window.golpes)").get<std::string>(), golpes_antes);
    }
  }
  EXPECT_EQ(clicks("tarde"), 1) << "un solo click aunque haya esperado";
  // The layer gets one click, from the forced row. A second one would mean that the unforced
  // attempt clicked before giving up.
  EXPECT_EQ(clicks("capa"), 1) << "el click forzado en el botón tapado cae en la capa, como el de una persona";
  EXPECT_EQ(clicks("tapado"), 0);
}

TEST_F(Acciones, ElClickPropioDelElementoCorreEnLaPaginaAunqueNoSeVea) {
  // This button is display:none, so a click by position cannot reach it. The element's own click
  // needs no position.
  pagina().localizar("#oculto").click_en_pagina(Milisegundos(2000));
  EXPECT_EQ(clicks("oculto"), 1);
  // The selector matches several buttons, and the call must refuse to choose one.
  EXPECT_THROW(pagina().localizar("button").click_en_pagina(Milisegundos(2000)), navegador::ErrorEstricto);
}

TEST_F(Acciones, LlenarReemplazaElTextoConCualquierCaracter) {
  const std::vector<std::string> textos = {
      "José Ñandú", "日本語のテキスト", "emoji 🎉👍", "dos  espacios y\ttab", "comillas \"dobles\" y 'simples' \\", ""};
  for (const char* id : {"campo", "area"}) {
    // Every text is written over the one before it, so appending instead of replacing would fail
    // from the second round on. The empty text comes last and has to clear the field.
    for (const auto& texto : textos) {
      SCOPED_TRACE(std::string(id) + ": " + texto);
      auto campo = pagina().localizar(std::string("#") + id);
      campo.llenar(texto);
      EXPECT_EQ(campo.valor(), texto);
      // Focus must stay in the field. The text with a tab is the telling case: a Tab key press
      // would move the focus on instead of inserting the character.
      EXPECT_EQ(pagina().evaluar("document.activeElement.id").get<std::string>(), id);
    }
  }
  auto editable = pagina().localizar("#editable");
  editable.llenar("Año nuevo");
  // An editable div has no value, so its text is read instead.
  EXPECT_EQ(editable.texto_interno(), "Año nuevo");
  auto fecha = pagina().localizar("#fecha");
  // A date field takes and returns its value as year-month-day, however the browser displays it.
  fecha.llenar("2025-03-12");
  EXPECT_EQ(fecha.valor(), "2025-03-12");
  EXPECT_TRUE(hubo_evento("campo:input"));
  EXPECT_TRUE(hubo_evento("fecha:change"));
  // A read-only field might still become writable, so this attempt ends by time-out; the short
  // limit keeps the test quick.
  EXPECT_THROW(pagina().localizar("#solo-lectura").llenar("x", Milisegundos(500)), navegador::TiempoAgotado);
  EXPECT_THROW(pagina().localizar("#casilla").llenar("x", Milisegundos(60000)), navegador::Error)
      << "en una casilla no se escribe, y eso no se arregla esperando";
}

TEST_F(Acciones, MarcarUnaCasillaLaDejaMarcadaSinDesmarcarla) {
  // Two kinds of box: the native one keeps its own state, while the other is a span whose
  // aria-checked is flipped by the page's click listener.
  for (const char* id : {"#casilla", "#aria-casilla"}) {
    SCOPED_TRACE(id);
    auto casilla = pagina().localizar(id);
    EXPECT_FALSE(casilla.esta_marcado());
    casilla.marcar();
    EXPECT_TRUE(casilla.esta_marcado());
    // A click on either box toggles it, so marking again has to look at the state first, even when
    // forced.
    casilla.marcar({true, Milisegundos(2000)});
    EXPECT_TRUE(casilla.esta_marcado()) << "marcar dos veces no la desmarca";
  }
  // A text field has no ticked state, and asking for it is an error and not a false.
  EXPECT_THROW(pagina().localizar("#campo").esta_marcado(), navegador::Error);
}

TEST_F(Acciones, ElegirUnaOpcionPorSuValorAvisaALaPagina) {
  auto lista = pagina().localizar("#lista");
  lista.seleccionar_opcion("b");
  EXPECT_EQ(lista.valor(), "b");
  // Setting the value alone would not tell the page; its listeners must see both input and change,
  // as after a person's choice.
  EXPECT_TRUE(hubo_evento("lista:input"));
  EXPECT_TRUE(hubo_evento("lista:change"));
  // "zzz" is not in the list and "c" is there but disabled. Both are waited for until the time
  // runs out, and the check after the loop shows that the earlier choice stayed.
  for (const char* valor : {"zzz", "c"}) {
    try {
      lista.seleccionar_opcion(valor, Milisegundos(400));
      FAIL();
    } catch (const navegador::TiempoAgotado& e) {
      EXPECT_NE(std::string(e.what()).find(valor), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(lista.valor(), "b");
  EXPECT_THROW(pagina().localizar("#campo").seleccionar_opcion("a", Milisegundos(60000)), navegador::Error);
}

TEST_F(Acciones, LosDialogosNoTrabanLaPagina) {
  pagina().localizar("#alerta").click();
  // The page sets this variable on the statement after alert(), so it is true only if the dialog
  // was closed and the script went on.
  EXPECT_EQ(pagina().evaluar("window.tras_alerta"), true);
  pagina().localizar("#pregunta").click();
  EXPECT_EQ(pagina().evaluar("window.respuesta"), false) << "una pregunta sin nadie que conteste es un no";
  // One more question to the page shows that it still answers after both dialogs.
  EXPECT_EQ(pagina().titulo(), "Acciones");
}

TEST_F(Acciones, DesplazarTraeElElementoALaVista) {
  auto lejos = pagina().localizar("#lejos");
  // Measured anew on each call. It looks only at the top edge against the bottom of the window, so
  // an element scrolled off above would not count as outside.
  const auto fuera = [&] { return lejos.evaluar("el => el.getBoundingClientRect().top > innerHeight").get<bool>(); };
  // The 3000px margin puts the button below the window as long as the page is not already scrolled
  // down to it; without this check the one after scrolling would prove nothing.
  EXPECT_TRUE(fuera());
  lejos.desplazar_a_la_vista();
  EXPECT_FALSE(fuera());
}

TEST_F(Acciones, LosScriptsDevuelvenSuValorOSuError) {
  EXPECT_EQ(pagina().evaluar("1 + 1"), 2);
  // The promise is awaited and its value returned, with nested arrays and objects arriving as
  // JSON.
  EXPECT_EQ(pagina().evaluar("Promise.resolve({a: [1, 'x']})"), Json({{"a", {1, "x"}}}));
  // undefined has no JSON form and comes back as null.
  EXPECT_EQ(pagina().evaluar("undefined"), Json());
  EXPECT_EQ(pagina().evaluar_funcion("(a, b) => a + b", {2, 3}), 5);
  // An async function is awaited as well, and the accented text has to survive the trip in both
  // directions.
  EXPECT_EQ(pagina().evaluar_funcion("async (t) => t.toUpperCase()", {"ñandú"}), "ÑANDÚ");
  // The element is the function's first parameter and the given arguments follow it: "campo" + "!"
  // gives "campo!".
  EXPECT_EQ(pagina().localizar("#campo").evaluar("(el, sufijo) => el.id + sufijo", {"!"}), "campo!");
  for (const char* malo :
       {"throw new Error('se rompió')", "Promise.reject(new Error('se rompió'))", "no_existe_esta_variable + 1"}) {
    SCOPED_TRACE(malo);
    EXPECT_THROW(pagina().evaluar(malo), navegador::ErrorScript);
  }
  try {
    pagina().localizar("#campo").evaluar("el => { throw new Error('desde el elemento'); }");
    FAIL();
  } catch (const navegador::ErrorScript& e) {
    // The page's own message has to survive into what(), also when the script ran on an element.
    EXPECT_NE(std::string(e.what()).find("desde el elemento"), std::string::npos) << e.what();
  }
}

}  // namespace
