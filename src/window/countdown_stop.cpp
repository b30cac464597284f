/*
 * Lets a click or key press in the main window stop a batch call's countdown. An application-wide
 * event filter sets Session::countdown_stopped only while Session::countdown is set, and it never
 * consumes the event.
 */
#include "window/countdown_stop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "control/session.h"

namespace quorvelin {

CountdownStop::CountdownStop(Session& session, QWidget& window)
    : QObject(&window), session_(session), window_(window) {
  QCoreApplication::instance()->installEventFilter(this);
}

bool CountdownStop::eventFilter(QObject* watched, QEvent* event) {
  if (session_.countdown) {
    const QEvent::Type type = event->type();
    const bool user_input = type == QEvent::MouseButtonPress || type == QEvent::KeyPress;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // window() gives the top-level widget, so input in any other top-level window leaves the
    // countdown running.
    if (user_input && widget != nullptr && widget->window() == &window_) {
      session_.countdown_stopped = true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quorvelin
