#include "app/shell/RunApplication.h"

#include <cstdio>
#include <memory>

#include "app/play/PlayResults.h"
#include "app/shell/BBHAppDelegate.h"
#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/net/AvahiServiceDiscovery.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIApplicationMain.h"
#include "platform/ui/UIInjection.h"

namespace {

constexpr NSTimeInterval kIdleCheckInterval = 1.0;

// The shared library's images, interface files and pages live in this bundle of the application's.
void loadCoreBundle() {
  const Ref<NSString> path = NSBundle::mainBundle()->pathForResourceOfType("BopBopCore", "bundle");
  const Ref<NSBundle> core = path ? NSBundle::bundleWithPath(path->utf8()) : nullptr;
  if (!core || !core->load()) NSLog("BopBopCore.bundle is missing from %s", NSBundle::mainBundle()->bundlePath());
}

// The run ends with the game the launch URL started, printing its results, or at once when it
// started none: until the menus exist, that game is all the application offers.
BBHAppDelegateRunHooks launchRunHooks(int& status) {
  BBHAppDelegateRunHooks hooks;
  hooks.launchURLHandled = [&status](bool answer) {
    if (answer) return;
    std::fprintf(stderr, "bopbop: the launch URL started nothing\n");
    status = 1;
    UIApplication::sharedApplication()->requestQuit();
  };
  hooks.gameEnded = [](BBHGameController& controller) {
    if (const Ref<BBHGame> game = controller.game()) std::fputs(gameResults(*game).c_str(), stdout);
    std::fflush(stdout);
    UIApplication::sharedApplication()->requestQuit();
  };
  return hooks;
}

// Nobody plays a headless game unless an input script does: once the game has paused for want
// of a player, the run chooses End Game as a person would, and the game goes the way back.
void endGamesLeftIdle() {
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(kIdleCheckInterval, true, [](NSTimer*) {
    const Ref<BBHAppDelegate> delegate = BBHAppDelegate::sharedDelegate();
    const Ref<BBHGameController> controller = delegate ? delegate->gameController() : nullptr;
    const Ref<BBHGame> game = controller ? controller->game() : nullptr;
    if (game && game->isPaused() && UIAlertView::visibleAlerts().empty()) controller->setGameShouldEnd(true);
  });
}

}  // namespace

std::string applicationUsage() {
  return "The application: bopbop --app [--headless] [--url URL | --song ID [--level N]], or bopbop --url URL\n"
         "  --app        start the application (with a display and no option at all, it starts and\n"
         "               opens the bundled song)\n"
         "  --headless   no window: surfaceless EGL and a virtual clock (the default without a display)\n"
         "  --url URL    open URL at launch, e.g. bopbop://play/paperlanterns/1\n"
         "  --song ID    play that song at launch (bopbop://play/ID or, with --level, bopbop://play/ID/N)\n"
         "  --level N    the level for --song: 0 kids, 1 easy, 2 medium, 3 hard, 4 extreme\n"
         "The run ends after the game its launch URL started, with the results line above; headless,\n"
         "nobody plays, so the game ends at its first pause. Exit status 1 when the URL started\n"
         "nothing, 2 for a command line it does not understand.\n";
}

std::optional<ApplicationOptions> parseApplicationOptions(const std::vector<std::string>& arguments,
                                                          std::string& problem) {
  ApplicationOptions options;
  options.headless = !UIDisplayIsAvailable();
  std::string song;
  std::string level;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool takesValue = argument == "--url" || argument == "--song" || argument == "--level";
    if (takesValue && i + 1 >= arguments.size()) {
      problem = argument + " needs a value";
      return std::nullopt;
    }
    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--url") {
      options.launchURL = arguments[++i];
    } else if (argument == "--song") {
      song = arguments[++i];
    } else if (argument == "--level") {
      level = arguments[++i];
    } else {
      problem = "unknown option " + argument;
      return std::nullopt;
    }
  }
  if (!song.empty() && !options.launchURL.empty()) {
    problem = "--url and --song cannot both be given";
    return std::nullopt;
  }
  if (!level.empty() && song.empty()) {
    problem = "--level needs --song";
    return std::nullopt;
  }
  if (!song.empty()) {
    const std::string scheme = UIApplication::sharedApplication()->ownURLScheme();
    options.launchURL = (scheme.empty() ? std::string("bopbop") : scheme) + "://play/" + song + (level.empty() ? "" : "/" + level);
  }
  return options;
}

int runApplication(const std::vector<std::string>& arguments) {
  std::string problem;
  const auto options = parseApplicationOptions(arguments, problem);
  if (!options) {
    std::fprintf(stderr, "bopbop: %s\n%s", problem.c_str(), applicationUsage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(applicationUsage().c_str(), stdout);
    return 0;
  }
  const auto pool = std::make_unique<NSAutoreleasePool>();
  loadCoreBundle();
  // Song servers on the local network are found through the Avahi daemon; a headless run (the
  // tests', CI's) never browses the network.
  if (!options->headless) AvahiServiceDiscovery::installShared();
  // Headless, time is the run loop's own: a whole song plays in as long as its frames take.
  std::unique_ptr<VirtualTimeScope> virtualTime;
  if (options->headless) virtualTime = std::make_unique<VirtualTimeScope>();
  int status = 0;
  if (!options->launchURL.empty()) {
    const Ref<NSURL> url = NSURL::URLWithString(options->launchURL);
    if (!url) {
      std::fprintf(stderr, "bopbop: not a URL: %s\n", options->launchURL.c_str());
      return 2;
    }
    // Another program opening the URL as the application starts, before its home screen is up.
    const bool headless = options->headless;
    NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(0, false, [url, headless, &status](NSTimer*) {
      const Ref<BBHAppDelegate> delegate = BBHAppDelegate::sharedDelegate();
      if (delegate) delegate->setRunHooks(launchRunHooks(status));
      if (headless) endGamesLeftIdle();
      UIInjection::openURL(url);
    });
  }
  const int result = UIApplicationMain(BBHAppDelegate::kClassName, options->headless);
  // The last game and the application go now, while the caches their teardown touches still exist.
  if (const Ref<BBHAppDelegate> delegate = BBHAppDelegate::sharedDelegate(); delegate && delegate->gameController()) {
    delegate->gameController()->stopGame();
    delegate->gameController()->teardownGame();
  }
  UIApplication::resetSharedApplication();
  return result != 0 ? result : status;
}
