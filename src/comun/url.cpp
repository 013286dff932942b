#include "comun/url.h"

#include <QString>
#include <QUrl>

namespace comun {

std::string resolver_url(std::string_view base, std::string_view referencia) {
  const QUrl b(QString::fromUtf8(base.data(), static_cast<qsizetype>(base.size())));
  const QUrl r(QString::fromUtf8(referencia.data(), static_cast<qsizetype>(referencia.size())));
  return b.resolved(r).toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace comun
