// A document nested as deep as the reader allows survives the trees' own recursion: Qt lays out
// expanded rows by recursion, one frame per level. The test runs on a 1 MiB stack, the main
// thread's on Windows, and reveals the deepest row and expands everything in both trees; one
// level more is refused with the reader's message before any view sees it.
#include <sys/resource.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/tabs/content/content_tab.hpp"
#include "app/tabs/paths/paths_tab.hpp"
#include "app/tabs/tree/tree_view.hpp"
#include "app/window/invoice_viewer.hpp"
#include "reader/xml_parse.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;
namespace fs = std::filesystem;

namespace {

// `levels` elements, the root included, each inside the one before; the deepest holds a note.
std::string nested(std::size_t levels) {
    std::string xml =
        "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:"
        "CrossIndustryInvoice:100\" xmlns:ram=\"urn:ram\">";
    for (std::size_t i = 2; i < levels; ++i) xml += "<ram:Ebene>";
    xml += "<ram:Note>Zuunterst</ram:Note>";
    for (std::size_t i = 2; i < levels; ++i) xml += "</ram:Ebene>";
    return xml + "</rsm:CrossIndustryInvoice>";
}

void expand_all(InvoiceViewer& viewer, QWidget* tab, InvoiceTreeView* tree) {
    viewer.notebook()->setCurrentWidget(tab);
    tree->collapseAll();
    tree->setCurrentIndex(tree->model()->index(0, 0));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Asterisk);
    tree->scrollToBottom();
    tree->viewport()->grab();  // lays out and paints the expanded rows
}

}  // namespace

class DeepNestingTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> fixtures_;

private slots:
    void init() { fixtures_ = std::make_unique<QTemporaryDir>(); }

    void the_deepest_document_is_revealed_and_expanded() {
        ScriptedViewer h = make_scripted_viewer();
        h.viewer->resize(1000, 700);
        h.viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.viewer.get()));
        const fs::path file = fs::path(fixtures_->path().toStdString()) / "tief.xml";
        load_and_wait(*h.viewer, write_file(file, nested(kolvaro::reader::MAX_XML_DEPTH)));
        QVERIFY(h.viewer->document());
        QCOMPARE(h.viewer->document()->element_count(), kolvaro::reader::MAX_XML_DEPTH);

        ContentTab* content = h.viewer->content_tab();
        content->search_field()->setText(QStringLiteral("zuunterst"));
        QTest::keyClick(content->search_field(), Qt::Key_Return);
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Treffer 1 von 1"));
        const QModelIndex hit = content->tree()->currentIndex();
        QCOMPARE(hit.siblingAtColumn(1).data().toString(), QStringLiteral("Zuunterst"));
        int depth = 1;
        for (QModelIndex at = hit.parent(); at.isValid(); at = at.parent(), ++depth)
            QVERIFY(content->tree()->isExpanded(at));
        QCOMPARE(depth, int(kolvaro::reader::MAX_XML_DEPTH));
        content->tree()->scrollTo(hit);
        content->tree()->viewport()->grab();  // lays out every open level down to the hit

        expand_all(*h.viewer, content, content->tree());
        expand_all(*h.viewer, h.viewer->paths_tab(), h.viewer->paths_tab()->tree());
    }

    void one_level_more_is_refused() {
        ScriptedViewer h = make_scripted_viewer();
        const fs::path file = fs::path(fixtures_->path().toStdString()) / "zu-tief.xml";
        load_and_wait(*h.viewer, write_file(file, nested(kolvaro::reader::MAX_XML_DEPTH + 1)));
        QVERIFY(!h.viewer->document());
        const auto errors = h.dialogs->of_kind(QStringLiteral("error"));
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(errors[0].text,
                 QStringLiteral("Die XML-Datei ist tiefer als 1.000 Ebenen verschachtelt und wird nicht geöffnet."));
    }
};

int main(int argc, char** argv) {
    // Before anything runs deep: the limit is what a stack may grow to.
    rlimit stack{};
    getrlimit(RLIMIT_STACK, &stack);
    stack.rlim_cur = 1024 * 1024;
    setrlimit(RLIMIT_STACK, &stack);
    return run_window_tests<DeepNestingTest>(argc, argv);
}
#include "deep_nesting_test.moc"
