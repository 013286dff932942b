// Message boxes that do not wait: shown over the main window (window-modal),
// they return at once, and what follows the answer runs when it comes. The
// window's end-of-task boxes use them, so that no nested event loop runs
// under the task's end. Enter presses the box's default button ("Sí", "OK")
// and Esc its escape button ("No", "OK").
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace interfaz_tramelio {

void avisar(QWidget* ventana, QMessageBox::Icon icono, const QString& titulo, const QString& texto,
            std::function<void()> despues = {});

// `al_responder` runs with true for "Sí".
void preguntar(QWidget* ventana, const QString& titulo, const QString& texto, std::function<void(bool)> al_responder);

}  // namespace interfaz_tramelio
