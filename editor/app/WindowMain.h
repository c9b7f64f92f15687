// runWindow: starts the application with the editor's main window and runs it until it closes.
#pragma once

namespace kubbo {

int runWindow(int argc, char** argv);

}  // namespace kubbo
