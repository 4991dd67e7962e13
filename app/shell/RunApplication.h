#pragma once
// The application as a process: its command line, the shared resource bundle, and the run of the
// application with BBHAppDelegate. Headless (asked, or without a display) it runs on surfaceless
// EGL with a virtual clock, ends once nothing is left to do, and prints the results of the game
// its launch URL started.
//
//   bopbop --app [--headless] [--url URL | --song ID [--level N]] [--help]   (--app is the caller's)
//
// Exit status: 0; 1 when the application could not start, or when, headless, the launch URL
// started no game; 2 for a command line it does not understand.

#include <optional>
#include <string>
#include <vector>

struct ApplicationOptions {
  bool help = false;
  bool headless = false;
  // The launch URL; --song and --level make a "play" URL of the application's scheme.
  std::string launchURL;
};

// nullopt, with the reason, for a command line it does not understand. Without --headless, the
// run is headless when there is no display.
std::optional<ApplicationOptions> parseApplicationOptions(const std::vector<std::string>& arguments,
                                                          std::string& problem);
std::string applicationUsage();

int runApplication(const std::vector<std::string>& arguments);
