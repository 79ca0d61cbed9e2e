#pragma once

#include "admin/deploy/frmDeploy.h"

#include "ui_frmDeploy.h"

#include "common/globals.h"
#include "common/textfile.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

/// A wizard on fresh data folders, its message boxes answered from a script.
class WizardTest : public testing::Test {
protected:
    void SetUp() override {
        rl::AllUsersDataFolder = folders.adminAllUsers();
        rl::PerUserDataFolder = folders.adminPerUser();
        QDir().mkpath(rl::AllUsersDataFolder);
        QDir().mkpath(rl::PerUserDataFolder);
    }

    void writeSites(const QStringList& lines) {
        rl::writeTextLines(QDir(rl::AllUsersDataFolder).filePath(QStringLiteral("RunlineSites.ini")), lines);
    }

    /// Opens the wizard; the introduction box it shows on load is forgotten.
    std::unique_ptr<rl::frmDeploy> openWizard() {
        auto wizard = std::make_unique<rl::frmDeploy>();
        boxes.clear();
        return wizard;
    }

    static int comboIndexOf(rl::frmDeploy& w, const QString& siteName) {
        for (int i = 1; i < w.ui->comboSites->count(); ++i)
            if (w.ui->comboSites->itemText(i).startsWith(siteName + QStringLiteral("  -  ")))
                return i;
        return -1;
    }

    /// Page 0 to page 4 by the manual page with these names; for DEPLOY the Site named is chosen.
    static void confirmByHand(rl::frmDeploy& w, const QStringList& computers, const QString& site = {}) {
        if (!site.isEmpty())
            w.ui->comboSites->setCurrentIndex(comboIndexOf(w, site));
        w.optionMode[2]->setChecked(true);
        w.butNext[0]->click();
        for (const QString& name : computers) {
            w.ui->txtManualHostname->setText(name);
            w.ui->butManualAdd->click();
        }
        w.butNext[3]->click();
    }

    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
};
