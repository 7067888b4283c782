// The toolkit's floor for a window like the program's main window: one plain
// window of its first size holding a list (a tree view with two columns) and an
// edit box, shown and painted once, ending when it is first exposed.
#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWidget>

#include "bench/startup/FirstShown.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    // The main window's first client size, and where its list and name box lie.
    window.resize(775, 513);
    QTreeWidget list(&window);
    list.setColumnCount(2);
    list.setHeaderLabels({"Name", "Orig. name"});
    list.setRootIsDecorated(false);
    list.setGeometry(1, 81, 303, 431);
    QLineEdit edit(&window);
    edit.setGeometry(57, 51, 185, 21);
    return velmora::bench::ShowUntilExposed(window);
}
