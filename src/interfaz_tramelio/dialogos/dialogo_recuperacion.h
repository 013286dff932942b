// The recovery dialog, "Descarga interrumpida": the case-file download a
// checkpoint records, offered to resume ("Retomar descarga", the default) or
// to discard. Modal over the main window, so that the lawyer decides before
// starting anything else; its own close button (or Esc) leaves the decision
// for later: the checkpoint stays and the offer comes back.
#pragma once

#include <QDialog>

#include "tramelio/descarga.h"

namespace interfaz_tramelio {

class DialogoRecuperacion : public QDialog {
  Q_OBJECT

 public:
  DialogoRecuperacion(QWidget* ventana, const tramelio::Checkpoint& checkpoint);

 signals:
  // Each after the dialog closed.
  void retomar();
  void descartar();
};

// Where the download stopped and where it resumes, as the dialog says it: a
// checkpoint without its page resumes at the first.
std::string texto_pagina(const tramelio::Checkpoint& checkpoint);

// The checkpoint's page, or "?" when it has none (the log's).
std::string pagina_de(const tramelio::Checkpoint& checkpoint);

}  // namespace interfaz_tramelio
