#pragma once

#include "admin/console/frmRunlineAdmin.h"
#include "admin/console/frmStart.h"
#include "admin/console/picturebox.h"
#include "admin/console/statusshape.h"
#include "common/formtimer.h"

#include <QApplication>
#include <QList>
#include <QPair>

/// The main window with its read-back pass recorded instead of run.
class RecordingWindow : public rl::frmRunlineAdmin {
public:
    QList<QPair<int, int>> polls;
    void PopulateCurrentOutput(int first, int last) override { polls << qMakePair(first, last); }
};

/// Makes the window the active one, so that its menu shortcuts answer keys.
inline void makeActive(QWidget& window) {
    window.activateWindow();
    QApplication::setActiveWindow(&window);
}
