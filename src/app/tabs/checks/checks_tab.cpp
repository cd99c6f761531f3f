#include "app/tabs/checks/checks_tab.hpp"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QClipboard>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "app/print/save_beside.hpp"
#include "app/tabs/checks/findings_filter.hpp"
#include "app/tabs/checks/findings_model.hpp"
#include "app/window/dialogs.hpp"
#include "app/window/qt_text.hpp"
#include "checks/report_text.hpp"
#include "common/version.hpp"

namespace kolvaro::app {
namespace {

const QString RUNNING = QStringLiteral("Prüfung läuft …");
constexpr int COLUMN_WIDTHS[FindingsModel::ColumnsCount] = {80, 120, 700, 160};

}  // namespace

VerdictTone verdict_tone(const checks::ValidationResult& result) {
    if (!result.checked) return VerdictTone::not_checked;
    if (!result.conformant) return VerdictTone::failed;
    if (result.count(checks::Level::warning) > 0) return VerdictTone::warnings;
    return VerdictTone::passed;
}

ChecksTab::ChecksTab(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), model_(new FindingsModel(this)), view_(new QTreeView(this)) {
    setObjectName(QStringLiteral("checks_tab"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);

    auto* const bar = new QHBoxLayout();
    bar->setContentsMargins(0, 0, 0, 0);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("checks_summary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(summary_, 1);
    save_button_ = new QPushButton(QStringLiteral("Prüfbericht speichern…"), this);
    save_button_->setObjectName(QStringLiteral("save_report_button"));
    save_button_->setEnabled(false);
    bar->addSpacing(12);
    bar->addWidget(save_button_, 0, Qt::AlignTop);
    layout->addLayout(bar);

    // Which findings show: by level, and those containing a text.
    auto* const filters = new QHBoxLayout();
    filters->setContentsMargins(0, 0, 0, 0);
    filters->addWidget(new QLabel(QStringLiteral("Anzeigen:"), this));
    const auto level_box = [&](const QString& text, checks::Level level, const char* name) {
        auto* const box = new QCheckBox(text, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this, level](bool on) { filter_->set_level_shown(level, on); });
        filters->addSpacing(8);
        filters->addWidget(box);
        level_boxes_[static_cast<int>(level)] = box;
        return box;
    };
    level_box(QStringLiteral("F&ehler"), checks::Level::error, "show_errors");
    level_box(QStringLiteral("&Warnungen"), checks::Level::warning, "show_warnings");
    level_box(QStringLiteral("Hi&nweise"), checks::Level::information, "show_notes");
    filters->addSpacing(16);
    filter_field_ = new QLineEdit(this);
    filter_field_->setObjectName(QStringLiteral("findings_filter"));
    filter_field_->setPlaceholderText(QStringLiteral("Meldungen filtern (Regel, Text, BT-Nummer) …"));
    filter_field_->setClearButtonEnabled(true);
    filter_field_->setAccessibleName(QStringLiteral("Meldungen filtern"));
    filters->addWidget(filter_field_, 1);
    layout->addLayout(filters);
    connect(filter_field_, &QLineEdit::textChanged, this, [this](const QString& text) { filter_->set_text(text); });

    filter_ = new FindingsFilter(model_, this);
    view_->setObjectName(QStringLiteral("findings_view"));
    view_->setModel(filter_);
    // Click a column title to sort by it; unsorted, the result's order (errors first).
    view_->setSortingEnabled(true);
    view_->sortByColumn(-1, Qt::AscendingOrder);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);
    view_->setAlternatingRowColors(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setTextElideMode(Qt::ElideRight);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* const header = view_->header();
    header->setSectionsMovable(false);
    header->setStretchLastSection(true);
    for (int column = 0; column < FindingsModel::ColumnsCount; ++column) {
        header->resizeSection(column, std::max(COLUMN_WIDTHS[column], header->sectionSizeHint(column)));
    }
    layout->addWidget(view_, 1);

    connect(save_button_, &QPushButton::clicked, this, &ChecksTab::save_report);
    connect(view_, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { reveal_selected_finding(); });
    view_->installEventFilter(this);
    show_summary();
}

void ChecksTab::start_check(std::shared_ptr<const reader::InvoiceDocument> document) {
    clear_checks();
    document_ = std::move(document);
    if (!document_ || !document_->has_xml()) {
        show_result(document_ ? checks::check_invoice(*document_) : checks::check_invoice(reader::Element()));
        return;
    }
    checking_ = true;
    const std::uint64_t generation = generation_;
    auto* const watcher = new QFutureWatcher<checks::ValidationResult>(this);
    connect(watcher, &QFutureWatcher<checks::ValidationResult>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != generation_) {
            return;  // made for a document that is no longer shown
        }
        show_result(watcher->result());
    });
    // The worker holds its own share of the document, so its tree outlives a newer load.
    watcher->setFuture(QtConcurrent::run([document = document_, stop = stop_.get_token()] {
        try {
            return checks::check_invoice(*document, stop);
        } catch (const checks::CheckCancelled&) {
            return checks::ValidationResult();  // dropped: the generation has moved on
        }
    }));
    show_summary();
    emit verdict_changed();
}

// "Fehler (3)": how many findings each box stands for, none without a result.
void ChecksTab::count_levels() {
    static const QString NAMES[] = {QStringLiteral("F&ehler"), QStringLiteral("&Warnungen"),
                                    QStringLiteral("Hi&nweise")};
    int counts[3] = {0, 0, 0};
    for (const checks::Finding& finding : model_->findings()) ++counts[static_cast<int>(finding.level)];
    for (int level = 0; level < 3; ++level) {
        level_boxes_[level]->setText(result_ ? QStringLiteral("%1 (%2)").arg(NAMES[level]).arg(counts[level])
                                             : NAMES[level]);
    }
}

void ChecksTab::clear_checks() {
    ++generation_;
    stop_.request_stop();
    stop_ = std::stop_source();
    checking_ = false;
    document_.reset();
    result_.reset();
    pdf_findings_.clear();
    pdf_note_.clear();
    model_->clear();
    count_levels();
    save_button_->setEnabled(false);
    show_summary();
    emit verdict_changed();
}

void ChecksTab::show_result(checks::ValidationResult result) {
    checking_ = false;
    result_ = std::move(result);
    show_findings();
    save_button_->setEnabled(true);
    show_summary();
    emit verdict_changed();
}

void ChecksTab::set_pdf_findings(std::vector<checks::Finding> findings, QString note) {
    pdf_findings_ = std::move(findings);
    pdf_note_ = std::move(note);
    show_findings();
    show_summary();
    emit verdict_changed();
}

// The pages' differences first: they decide whether to pay at all.
void ChecksTab::show_findings() {
    std::vector<checks::Finding> shown = pdf_findings_;
    if (result_) shown.insert(shown.end(), result_->findings.begin(), result_->findings.end());
    if (shown.empty()) {
        model_->clear();
    } else {
        model_->set_findings(std::move(shown));
    }
    count_levels();
}

namespace {

QString pdf_count_text(std::size_t count) {
    return QStringLiteral("%1 %2 PDF/XML")
        .arg(static_cast<qsizetype>(count))
        .arg(count == 1 ? QStringLiteral("Abweichung") : QStringLiteral("Abweichungen"));
}

}  // namespace

QString ChecksTab::verdict_text() const {
    QString text;
    if (checking_) {
        text = RUNNING;
    } else if (result_) {
        text = to_qstring(checks::verdict_text(*result_));
    }
    // Beside the rules' verdict, never part of it.
    if (!text.isEmpty() && !pdf_findings_.empty()) text += QStringLiteral(" · ") + pdf_count_text(pdf_findings_.size());
    return text;
}

QString ChecksTab::verdict_details() const {
    if (checking_ || !result_) return {};
    QStringList lines;
    lines << to_qstring(checks::verdict_text(*result_));
    if (!pdf_findings_.empty())
        lines << QStringLiteral("Rechnungsseiten und XML: ") + pdf_count_text(pdf_findings_.size());
    if (!result_->rule_sets.empty())
        lines << QStringLiteral("Regelwerke: ") + to_qstring(checks::rule_sets_text(*result_));
    if (!result_->note.empty()) lines << to_qstring(result_->note);
    if (!result_->e_invoice.reason.empty())
        lines << QStringLiteral("E-Rechnung: ") + to_qstring(checks::e_invoice_text(result_->e_invoice));
    if (const std::string note = checks::schema_note(*result_); !note.empty()) lines << to_qstring(note);
    lines << QStringLiteral("Klicken zeigt die Prüfung.");
    return lines.join(QLatin1Char('\n'));
}

VerdictTone ChecksTab::tone() const {
    if (checking_) return VerdictTone::running;
    if (!result_) return VerdictTone::none;
    const VerdictTone rules = verdict_tone(*result_);
    const bool fatal = std::any_of(pdf_findings_.begin(), pdf_findings_.end(),
                                   [](const checks::Finding& f) { return f.severity == checks::Severity::fatal; });
    if (fatal) return VerdictTone::failed;
    if (!pdf_findings_.empty() && (rules == VerdictTone::passed || rules == VerdictTone::not_checked))
        return VerdictTone::warnings;
    return rules;
}

void ChecksTab::show_summary() {
    if (checking_) {
        summary_->setText(RUNNING);
        return;
    }
    if (!result_) {
        summary_->setText(QStringLiteral("Keine Rechnung geöffnet."));
        return;
    }
    QString text = verdict_text();
    if (!result_->checked) {
        if (!result_->reason.empty()) text += QStringLiteral("\n") + to_qstring(result_->reason);
    } else {
        if (!result_->rule_sets.empty())
            text += QStringLiteral("\nRegelwerke: ") + to_qstring(checks::rule_sets_text(*result_));
        if (!result_->schema.checked && !result_->schema.reason.empty())
            text += QStringLiteral("\nXML-Schema nicht geprüft: ") + to_qstring(result_->schema.reason);
        if (const std::string note = checks::schema_note(*result_); !note.empty())
            text += QStringLiteral("\n") + to_qstring(note);
        if (const std::size_t more = result_->schema_errors_not_listed(); more > 0)
            text += QStringLiteral("\nWeitere %1 Schemafehler sind nicht einzeln aufgeführt.")
                        .arg(static_cast<qsizetype>(more));
        if (const std::string rest = checks::not_listed_text(*result_); !rest.empty()) {
            text += QStringLiteral("\n") + to_qstring(rest);
        }
        // The rules speak of the XML only: beside differences of the pages they must not sound
        // like a clean bill for the whole document.
        if (result_->findings.empty())
            text += pdf_findings_.empty() ? QStringLiteral("\nDie Rechnung erfüllt alle geprüften Regeln.")
                                          : QStringLiteral("\nDie XML erfüllt alle geprüften Regeln.");
        if (!result_->findings.empty() || !pdf_findings_.empty())
            text += QStringLiteral("\nDoppelklick oder Eingabetaste zeigt das betroffene Element im Rechnungsinhalt.");
        if (!result_->families_not_checked.empty()) {
            QStringList families;
            for (const std::string& family : result_->families_not_checked) families << to_qstring(family);
            text += QStringLiteral("\nNicht geprüft: ") + families.join(QStringLiteral("; "));
        }
    }
    if (!pdf_note_.isEmpty()) text += QStringLiteral("\n") + pdf_note_;
    // Said first: what follows was read from a repaired file.
    if (document_ && document_->pdf_damaged)
        text = QString::fromUtf8(reader::PDF_DAMAGED_NOTE) + QStringLiteral("\n") + text;
    summary_->setText(text);
}

void ChecksTab::save_report() {
    if (!result_ || !document_) {
        return;
    }
    const QString source = path_to_qstring(document_->source_path.filename());
    const QString stem = path_to_qstring(document_->source_path.stem());
    const auto target = dialogs_.ask_save_path(QStringLiteral("Prüfbericht speichern"),
                                               QStringLiteral("Prüfbericht %1.txt").arg(stem), QStringLiteral("txt"),
                                               {{QStringLiteral("Textdateien"), QStringLiteral("*.txt")},
                                                {QStringLiteral("Alle Dateien"), QStringLiteral("*.*")}});
    if (!target) {
        return;
    }
    std::string report = checks::report_text(*result_, to_utf8(source));
    if (!pdf_findings_.empty()) {
        report += "\nRechnungsseiten und XML (kein Teil des Regelwerks):\n";
        for (const checks::Finding& finding : pdf_findings_)
            report += checks::severity_text(finding.severity) + " " + finding.rule + ": " + finding.message + "\n";
    }
    // Written beside the target and renamed over it, as every other save.
    SaveBeside file(*target, true);
    file.write(report);
    if (!file.commit()) {
        dialogs_.show_error(QString::fromUtf8(APP_NAME),
                            QStringLiteral("Der Prüfbericht konnte nicht gespeichert werden:\n") + file.problem());
        return;
    }
    emit status_reported(QStringLiteral("Prüfbericht gespeichert: ") + path_to_qstring(*target));
}

void ChecksTab::copy_selected_row() {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || !view_->selectionModel()->hasSelection()) {
        return;
    }
    QClipboard* const clipboard = QGuiApplication::clipboard();
    clipboard->setText(model_->row_text(filter_->mapToSource(current).row()));
    emit status_reported(QStringLiteral("Ausgewählte Zeile wurde kopiert"));
}

void ChecksTab::reveal_selected_finding() {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid()) {
        return;
    }
    const checks::Finding& finding = model_->findings()[static_cast<std::size_t>(filter_->mapToSource(current).row())];
    if (finding.element) {
        emit reveal_requested(finding.element);
    }
}

bool ChecksTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* const key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            copy_selected_row();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            reveal_selected_finding();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kolvaro::app
