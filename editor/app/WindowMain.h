// runWindow: starts the application with the editor's main window and runs it until it closes.
#pragma once

namespace kubbo {

// library: a level library to load into the window first (empty: none).
int runWindow(int argc, char** argv, const char* library = nullptr);

}  // namespace kubbo
