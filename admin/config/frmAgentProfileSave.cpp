#include "admin/config/frmAgentProfileSave.h"

#include "admin/config/configtips.h"
#include "admin/config/frmConfig.h"
#include "admin/data/message.h"
#include "common/agentprofile.h"
#include "common/errors.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace rl {
namespace {

const QString kDescriptionPrompt = QStringLiteral("(Please enter description of current configuration options)");

// Enough tries to find one of the million names free in any folder a person fills by hand; a
// folder (or a random source) that never yields one ends in a failed save instead of a hang.
constexpr int kNameTries = 100000;
// Names another console took between the look and the store before one is given up; each is
// free when looked at, so more in a row means something else keeps filling the folder.
constexpr int kNamesTakenMeanwhile = 10;

} // namespace

bool descriptionKeyAllowed(QChar key) {
    static const QString allowed = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -@!\\/<>,.;:@#~[]{}=-_+\u00A3$%^&*()|");
    return key == QLatin1Char('"') || allowed.contains(key);
}

std::pair<QPushButton*, QPushButton*> okCloseButtons(QDialog* dialog) {
    auto* ok = new QPushButton(QStringLiteral("&Ok"), dialog);
    ok->setObjectName(QStringLiteral("butOk"));
    ok->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("&Close"), dialog);
    close->setObjectName(QStringLiteral("butCancel"));
    close->setAutoDefault(false);
    return {ok, close};
}

QString newAgentProfileFileName() {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        // Each digit is 48 + 9r rounded, so "0" and "9" come half as often as the others.
        QString name = QStringLiteral("AC");
        for (int digit = 0; digit < 6; ++digit)
            name += QChar(48 + static_cast<int>(RoundHalfEven(9 * seams().random())));
        name += QStringLiteral(".def");
        if (!existingFileNoCase(AllUsersDataFolder, name))
            return name;
    }
    return {};
}

frmAgentProfileSave::frmAgentProfileSave(frmConfig& config) : QDialog(&config), config_(config) {
    setObjectName(QStringLiteral("frmAgentProfileSave"));
    setWindowTitle(QStringLiteral("Save current Agent configuration options as new profile"));
    setModal(true);
    Label1 = new QLabel(QStringLiteral("Please enter a description for the current Agent configuration options and "
                                       "click Ok - this profile can then be associated with one or more "
                                       "existing Sites"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label2 = new QLabel(QStringLiteral("Examples: \"Standard users\" or \"Reception\""), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    txtSiteDescription = new QLineEdit(kDescriptionPrompt, this);
    txtSiteDescription->setObjectName(QStringLiteral("txtSiteDescription"));
    std::tie(butOk, butCancel) = okCloseButtons(this);
    for (QLabel* label : {Label1, Label2})
        label->setTextFormat(Qt::PlainText);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butOk);
    buttons->addWidget(butCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(txtSiteDescription);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    connect(txtSiteDescription, &QLineEdit::textChanged, this, &frmAgentProfileSave::RefreshButtons);
    connect(butOk, &QPushButton::clicked, this, &frmAgentProfileSave::butOk_Click);
    connect(butCancel, &QPushButton::clicked, this, &frmAgentProfileSave::butCancel_Click);
    EventHook::install(txtSiteDescription, [this](QEvent* event) {
        if (event->type() == QEvent::FocusIn)
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, txtSiteDescription, &QLineEdit::selectAll);
        return refusesTypedKey(event, descriptionKeyAllowed);
    });
    showTipsOnMouseMove(this, {{butOk, "Ok", "Save the Agent configuration options with the entered description"},
                               {butCancel, "Close", "Return to the configuration interface without saving"}});
    RefreshButtons();
}

void frmAgentProfileSave::RefreshButtons() {
    const QString text = txtSiteDescription->text();
    butOk->setEnabled(!text.isEmpty() && text != kDescriptionPrompt);
}

void frmAgentProfileSave::butOk_Click() {
    if (!butOk->isEnabled())
        return;
    const QString description = txtSiteDescription->text();
    QString name;
    bool saved = false;
    for (int taken = 0; !saved && taken < kNamesTakenMeanwhile; ++taken) {
        name = newAgentProfileFileName();
        if (name.isEmpty()) {
            WriteTrace(QStringLiteral("WARNING: No free agent profile file name was found"));
            break;
        }
        try {
            // Another console may save a profile of the same name after the look: it is kept,
            // and this one takes another name.
            config_.saveProfileFromControls(name, description, platform::IfThere::Keep);
            saved = true;
        } catch (const RunlineError& error) {
            if (existingFileNoCase(AllUsersDataFolder, name) && taken + 1 < kNamesTakenMeanwhile)
                continue;
            WriteTrace(QStringLiteral("WARNING: Agent profile '") + name + QStringLiteral("' could not be saved (") +
                       error.description() + QLatin1Char(')'));
            break;
        }
    }
    if (saved) {
        config_.ActiveProfileFile = name;
        config_.ActiveProfileDescription = description;
        showMessageBox(messageBoxRequest(QStringLiteral("New Agent configuration profile, '") + description +
                                             QStringLiteral("' has been successfully saved"),
                                         AppTitle, MsgStyle::Information));
    } else {
        showMessageBox(messageBoxRequest(QStringLiteral("New Agent configuration profile, '") + description +
                                             QStringLiteral("' wasn't successfully saved"),
                                         AppTitle, MsgStyle::Exclamation));
    }
    accept();
}

void frmAgentProfileSave::butCancel_Click() {
    reject();
}

} // namespace rl
