// The toolkit's floor for a window like the program's main window: one plain
// window of its first size holding a list (a tree view with two columns) and an
// edit box, shown and painted once, ending when it is first exposed.
//
//   velmora_bench_startup_tree [WIDTHxHEIGHT]
//
// The size is the main window's as the present font makes it (velmora_bench_startup
// --size tells it); the list and the edit box scale with it. Without it, the
// main window's designed size.
#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWidget>
#include <cmath>
#include <cstdio>

#include "bench/startup/FirstShown.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    int width = 775;
    int height = 513;
    if (argc > 1 && (std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width < 775 || height < 513)) {
        std::fprintf(stderr,
                     "velmora_bench_startup_tree: a size WIDTHxHEIGHT of at least 775x513 expected\n");
        return 2;
    }
    const double factor = width / 775.0;
    const auto scaled = [factor](int length) { return static_cast<int>(std::lround(length * factor)); };
    QWidget window;
    // The main window's first client size, and where its list and name box lie.
    window.resize(width, height);
    QTreeWidget list(&window);
    list.setColumnCount(2);
    list.setHeaderLabels({"Name", "Orig. name"});
    list.setRootIsDecorated(false);
    list.setGeometry(scaled(1), scaled(81), scaled(303), scaled(431));
    QLineEdit edit(&window);
    edit.setGeometry(scaled(57), scaled(51), scaled(185), scaled(21));
    return velmora::bench::ShowUntilExposed(window);
}
