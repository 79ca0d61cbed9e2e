// Pages 2 and 3: computers imported from a text file or typed by hand.

#include "admin/deploy/frmDeploy.h"

#include "ui_frmDeploy.h"

#include "admin/data/filebox.h"
#include "admin/deploy/computerlist.h"
#include "admin/deploy/importlist.h"
#include "common/blockingjobs.h"
#include "common/errors.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/userinputhold.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace rl {
namespace {

const QString kImportAdvice =
    QStringLiteral(
        "The import file should be a text file with, preferably, a single computer name per line.") +
    QStringLiteral("\r\n\r\n") +
    QStringLiteral(
        "Where multiple items exist on a single line, the computer name will be assumed to be from the "
        "start of the line to the first non valid filename character.");

/// How often the status line says how far the reading of an import file has come.
constexpr int kImportProgressMs = 100;

bool refusedInName(QChar c) {
    return c.unicode() < 32 || c == QLatin1Char('"') || kRefusedNameCharacters.contains(c);
}

void importMessage(const QString& text) {
    wizardMessage(text, MsgStyle::Exclamation);
}

} // namespace

void frmDeploy::connectListHandlers() {
    connect(ui->butSelect, &QPushButton::clicked, this, &frmDeploy::butSelect_Click);
    connect(ui->chkIgnoreHeader, &QCheckBox::toggled, this, &frmDeploy::chkIgnoreHeader_Click);
    connect(ui->butManualAdd, &QPushButton::clicked, this, &frmDeploy::butManualAdd_Click);
    connect(ui->butManualRemove, &QPushButton::clicked, this, &frmDeploy::butManualRemove_Click);
    connect(ui->txtManualHostname, &QLineEdit::textChanged, this, &frmDeploy::txtManualHostname_Change);
    EventHook::install(ui->txtManualHostname, [this](QEvent* event) {
        if (event->type() == QEvent::FocusIn) {
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, ui->txtManualHostname, &QLineEdit::selectAll);
            return false;
        }
        return event->type() == QEvent::KeyPress &&
               txtManualHostname_KeyPress(static_cast<QKeyEvent*>(event));
    });
}

/// Work on the import file, run off the window's thread: the window goes on painting and running
/// its timers, the administrator's input waits (no second import, page change or close starts in
/// the middle of it), and the status line says how far the reading has come. Throws what the work
/// threw, and WaitAbandoned when the program ends meanwhile.
template <typename Work> auto frmDeploy::importOffThread(const QString& shownName, Work work) {
    UserInputHold hold;
    const QString statusBefore = statusText();
    auto done = std::make_shared<std::atomic<int>>(0);
    QTimer progress;
    progress.setInterval(kImportProgressMs);
    const auto showProgress = [this, shownName, done] {
        UpdateStatus(QStringLiteral("Reading '") + shownName + QStringLiteral("'... ") +
                     QString::number(done->load()) + QLatin1Char('%'));
    };
    connect(&progress, &QTimer::timeout, this, showProgress);
    const auto restore = qScopeGuard([this, statusBefore] { UpdateStatus(statusBefore); });
    showProgress();
    progress.start();
    return waitOffThread([work = std::move(work), done]() mutable {
        return work([done](qint64 read, qint64 size) {
            done->store(size > 0 ? static_cast<int>(100 * read / size) : 100);
        });
    });
}

void frmDeploy::butSelect_Click() {
    // The file dialog stands with an event loop of its own, as a box does: a close meanwhile waits
    // for the end of the import it chooses for.
    const CloseWaits closing(*this);
    const QString name = seams().openFileName(
        FileDialogRequest{QStringLiteral("Please select file to import from"), QString(),
                          QStringLiteral("Text Files (*.txt, *.csv)|*.txt;*.csv|All Files|*.*"), 1});
    importFileName_ = name;
    if (name.isEmpty())
        return;
    const QString shownName = QDir::toNativeSeparators(name);
    try {
        importFile(name, shownName);
    } catch (const WaitAbandoned&) {
        // The program is ending: the import is left as it is.
    }
}

void frmDeploy::importFile(const QString& name, const QString& shownName) {
    // The classification reads only the first lines, but a file on a slow share may keep it waiting.
    struct Classified {
        QString format;
        std::optional<RunlineError> error;
    };
    const Classified classified = importOffThread(shownName, [name](const auto&) {
        try {
            return Classified{classifyImportFile(name), std::nullopt};
        } catch (const RunlineError& error) {
            return Classified{QStringLiteral("False"), error};
        }
    });
    if (classified.error)
        reportUnexpectedError(*classified.error, QStringLiteral("CheckImportFile"));
    const QString& format = classified.format;
    if (format == QLatin1String("notfound")) {
        importMessage(QStringLiteral("The file '") + shownName +
                      QStringLiteral("' couldn't be opened correctly."));
        return;
    }
    if (format == QLatin1String("binary")) {
        importMessage(QStringLiteral("The file '") + shownName +
                      QStringLiteral("' appears to contain binary data.") + QStringLiteral("\r\n\r\n") +
                      kImportAdvice);
        return;
    }

    const int page = ui->SSTab1->currentIndex();
    ui->labFileName->setText(shownName);
    ui->lstSample->clear();
    ui->lstSelected->clear();
    firstImportedName_.clear();
    for (const int i : {2, 8, 9, 13})
        labMisc[i]->hide();
    ui->labLinesRead->clear();
    ui->labIgnored->clear();
    ui->labValidLines->clear();
    ui->chkIgnoreHeader->setEnabled(false);
    butNext[page]->setEnabled(false);

    struct Read {
        std::shared_ptr<ComputerNames> names;
        QList<int> rows;
        ImportedNames counts;
        std::optional<RunlineError> error;
    };
    Read read = importOffThread(shownName, [name, format](const auto& progress) {
        try {
            ImportedNames imported = readComputerNames(name, format, progress);
            auto names = std::make_shared<ComputerNames>(std::move(imported.names));
            QList<int> rows = ComputerList::everyRow(names->size());
            return Read{std::move(names), std::move(rows), std::move(imported), std::nullopt};
        } catch (const RunlineError& error) {
            return Read{nullptr, {}, {}, error};
        }
    });
    if (read.error) {
        // The classification has already said why when it could not read the file either.
        WriteTrace(QStringLiteral("WARNING: Import from '") + shownName + QStringLiteral("' failed: ") +
                   errorDescription(read.error->number()));
        if (format != QLatin1String("False"))
            importMessage(QStringLiteral("The file '") + shownName +
                          QStringLiteral("' couldn't be opened correctly."));
        importFileName_.clear();
        refreshStartButton();
        return;
    }
    const ImportedNames& imported = read.counts;
    if (!read.names->isEmpty())
        firstImportedName_ = read.names->at(0);
    ui->lstSelected->setNames(read.names, read.rows);
    ui->lstSample->setNames(read.names, read.rows);

    if (imported.valid == 0) {
        importMessage(QStringLiteral("The file '") + shownName +
                      QStringLiteral("' doesn't appear to contain any valid computer names.") +
                      QStringLiteral("\r\n\r\n") + kImportAdvice);
        refreshStartButton();
        return;
    }
    ui->chkIgnoreHeader->setEnabled(imported.valid >= 2);
    if (ui->chkIgnoreHeader->isChecked()) {
        ui->lstSample->removeFirst();
        ui->lstSelected->removeFirst();
    }
    for (const int i : {2, 8, 9, 13})
        labMisc[i]->show();
    ui->lstSample->show();
    ui->chkIgnoreHeader->show();
    ui->labFileName->show();
    labImport[1]->show();
    ui->labLinesRead->setText(QString::number(imported.linesRead));
    ui->labIgnored->setText(ignoredCountText(imported.ignored, imported.duplicates));
    ui->labValidLines->setText(QString::number(imported.valid));
    butBack[page]->setEnabled(true);
    butNext[page]->setEnabled(true);
    refreshStartButton();
}

void frmDeploy::chkIgnoreHeader_Click() {
    if (ui->chkIgnoreHeader->isChecked()) {
        if (ui->lstSample->count() > 0)
            ui->lstSample->removeFirst();
        if (ui->lstSelected->count() > 0)
            ui->lstSelected->removeFirst();
    } else if (!firstImportedName_.isEmpty()) {
        ui->lstSample->insertFirst(firstImportedName_);
        ui->lstSelected->insertFirst(firstImportedName_);
    }
    refreshStartButton();
}

bool frmDeploy::txtManualHostname_KeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!ui->txtManualHostname->text().isEmpty())
            butManualAdd_Click();
        return true;
    }
    return refusesTypedKey(event, [](QChar c) { return !refusedInName(c); });
}

void frmDeploy::txtManualHostname_Change() {
    // A pasted name loses what typing could not have put in.
    const QString text = ui->txtManualHostname->text();
    QString cleaned = text;
    cleaned.removeIf(refusedInName);
    if (cleaned != text) {
        ui->txtManualHostname->setText(cleaned);
        return;
    }
    ui->butManualAdd->setEnabled(!text.isEmpty());
}

void frmDeploy::butManualAdd_Click() {
    const QString text = ui->txtManualHostname->text();
    // The prompt is the box's placeholder, never its text: an empty box adds nothing.
    if (text.isEmpty())
        return;
    if (!ui->lstComputers->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
        wizardMessage(QStringLiteral("Note that '") + text +
                          QStringLiteral("' has already been previously entered - only one instance of each "
                                         "computer name is allowed."),
                      MsgStyle::Information);
        ui->txtManualHostname->setFocus();
        return;
    }
    ui->lstComputers->addItem(text);
    butNext[PageManual]->setEnabled(true);
    ui->txtManualHostname->clear();
    ui->txtManualHostname->setFocus();
}

void frmDeploy::butManualRemove_Click() {
    QListWidgetItem* item = ui->lstComputers->currentItem();
    if (!item || !item->isSelected())
        return;
    delete ui->lstComputers->takeItem(ui->lstComputers->row(item));
    if (ui->lstComputers->count() == 0)
        butNext[PageManual]->setEnabled(false);
}

} // namespace rl
