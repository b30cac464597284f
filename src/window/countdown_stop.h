#pragma once

#include <QObject>

class QEvent;
class QWidget;

namespace quorvelin {

struct Session;

// While a batch call's result counts down to the program's end (Session::countdown), a click or
// a key anywhere in the window sets Session::countdown_stopped, so that the window stays. The
// event itself goes on to its control as usual.
class CountdownStop final : public QObject {
 public:
  // Watches the events of the whole application for those of window; owned by window.
  CountdownStop(Session& session, QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Session& session_;
  QWidget& window_;
};

}  // namespace quorvelin
