#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include <array>
#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class frmViewMessageLog;
}

namespace rl {

/// The marks of a Site's outcome in the browser (the symbol font's glyphs as Unicode): delivered,
/// not sent (or no cell in the row), and anything else, which counts as a failure.
inline const QString kMarkSent = QString(QChar(0x2714));
inline const QString kMarkNotSent = QString(QChar(0x2718));
inline const QString kMarkFailed = QString(QChar(0x25C6));

/// Pages through every send of the message log, one at a time, with its outcome at each of the 42
/// Sites; copies a past message into the console's free text; exports the whole log.
class frmViewMessageLog : public QDialog {
    Q_OBJECT
public:
    explicit frmViewMessageLog(QWidget* parent = nullptr);
    ~frmViewMessageLog() override;

    void Form_Load();
    /// Shows the current row.
    void RefreshFields();
    void scrollMessage_Change();
    void butToFreeText_Click();
    /// 0 the HTML report, 1 the CSV file, 2 the workbook.
    void butExport_Click(int index);
    void cmdOK_Click();

    std::unique_ptr<Ui::frmViewMessageLog> ui;
    std::array<QLabel*, 7> labDetail{};
    std::array<QLabel*, 8> labMisc{};
    std::array<QLabel*, 42> labState{};
    std::array<QLabel*, 42> labRegion{};
    std::array<QPushButton*, 3> butExport{};

    /// The sends, oldest first, one row each (its fields joined by TAB).
    QStringList Entries;
    /// The row shown (the scroll bar's value).
    qsizetype CurrentIndex = 0;

private:
    void buildSiteLabels();
    void exportHtml(const QStringList& heads);
    void exportCsv(const QStringList& heads);
    void exportWorkbook(const QStringList& heads);
    void placeRightOf(QWidget* widget, const QWidget* leftNeighbour);
};

} // namespace rl
