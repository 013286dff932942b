/*
 * Resolves links, strips session data from addresses and percent-encodes names. Text enters as
 * UTF-8, is handled by Qt's URL classes and leaves as UTF-8. sin_datos_de_sesion filters the path
 * by segment and the query by parameter name, working on the encoded forms.
 */
#include "comun/url.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace comun {
namespace {

QString q(std::string_view texto) { return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())); }

// The short names must match whole: as substrings, "cid" would also drop "incidente" and "sid"
// would drop "residencia".
bool nombre_de_sesion(const QString& nombre) {
  const QString n = nombre.toLower();
  return n.contains(u"session") || n.contains(u"sessid") || n.contains(u"token") || n == u"cid" ||
         n == u"conversationid" || n == u"sid";
}

// Drops every ";…" path parameter of every segment ("a;jsessionid=X/b.seam" gives "a/b.seam").
QString sin_parametros_de_ruta(const QString& ruta) {
  QStringList segmentos = ruta.split(u'/');
  for (QString& s : segmentos) {
    const qsizetype punto_y_coma = s.indexOf(u';');
    if (punto_y_coma >= 0) s.truncate(punto_y_coma);
  }
  return segmentos.join(u'/');
}

}  // namespace

std::string resolver_url(std::string_view base, std::string_view referencia) {
  const QUrl b(q(base));
  const QUrl r(q(referencia));
  return b.resolved(r).toString(QUrl::FullyEncoded).toStdString();
}

std::string sin_datos_de_sesion(std::string_view url) {
  QUrl u(q(url));
  if (!u.isValid()) return std::string(url);
  u.setUserInfo({});
  u.setFragment({});
  u.setPath(sin_parametros_de_ruta(u.path(QUrl::FullyEncoded)), QUrl::StrictMode);
  if (u.hasQuery()) {
    const QUrlQuery consulta(u.query(QUrl::FullyEncoded));
    QUrlQuery limpia;
    for (const auto& [nombre, valor] : consulta.queryItems(QUrl::FullyEncoded)) {
      // The name is decoded only for the test, so "%73id" is caught as "sid"; the pair is kept in
      // its encoded form.
      if (!nombre_de_sesion(QUrl::fromPercentEncoding(nombre.toUtf8()))) limpia.addQueryItem(nombre, valor);
    }
    if (limpia.isEmpty()) {
      // A null string removes the "?" too; an empty one would leave it.
      u.setQuery(QString());
    } else {
      u.setQuery(limpia.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
  }
  return u.toString(QUrl::FullyEncoded).toStdString();
}

std::string como_componente_de_url(std::string_view texto) {
  return QUrl::toPercentEncoding(q(texto)).toStdString();
}

}  // namespace comun
