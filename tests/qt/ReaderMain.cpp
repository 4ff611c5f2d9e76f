// Qt looks for plugins in the build's folder only, so that the plugin under
// test is the one it finds, whatever is installed on the machine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QCoreApplication::setLibraryPaths(QStringList{QStringLiteral(VANTREL_QT_PLUGIN_DIR)});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
