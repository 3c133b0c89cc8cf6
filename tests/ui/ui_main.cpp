// Window tests need one application object for the whole run. They run offscreen unless QT_QPA_PLATFORM
// says otherwise (test discovery runs the program without the tests' environment). Text is measured with
// the fonts the program loads.
#include "app/Program_fonts.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ovex::load_program_fonts();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
