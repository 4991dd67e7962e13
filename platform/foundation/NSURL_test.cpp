#include "platform/foundation/NSURL.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

std::string text(const Ref<NSString>& string) { return string ? string->utf8() : "<nil>"; }

TEST(NSURLTest, ParsesTheParts) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    long port;  // -1 for none
    const char* path;
    const char* query;
    const char* fragment;
    const char* resourceSpecifier;
    const char* components;
  };
  const Case cases[] = {
      {"http://example.com:8080/a/b%20c.txt?x=1&y=2#top", "http", "example.com", 8080, "/a/b c.txt", "x=1&y=2", "top",
       "//example.com:8080/a/b%20c.txt?x=1&y=2#top", "/|a|b c.txt"},
      {"https://user:pw@host/dir/", "https", "host", -1, "/dir", "<nil>", "<nil>", "//user:pw@host/dir/", "/|dir"},
      {"http://[::1]:80/", "http", "::1", 80, "/", "<nil>", "<nil>", "//[::1]:80/", "/"},
      {"http://example.com", "http", "example.com", -1, "", "<nil>", "<nil>", "//example.com", ""},
      {"file:///tmp/song.m4a", "file", "", -1, "/tmp/song.m4a", "<nil>", "<nil>", "///tmp/song.m4a", "/|tmp|song.m4a"},
      {"bopbop://challenge?id=7", "bopbop", "challenge", -1, "", "id=7", "<nil>", "//challenge?id=7", ""},
      {"mailto:someone@example.com", "mailto", "<nil>", -1, "someone@example.com", "<nil>", "<nil>",
       "someone@example.com", "someone@example.com"},
      {"relative/path?q", "<nil>", "<nil>", -1, "relative/path", "q", "<nil>", "relative/path?q", "relative|path"},
  };
  for (const Case& c : cases) {
    auto url = NSURL::URLWithString(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(text(url->absoluteString()), c.url);
    EXPECT_EQ(text(url->scheme()), c.scheme) << c.url;
    EXPECT_EQ(text(url->host()), c.host) << c.url;
    EXPECT_EQ(url->port() ? url->port()->longValue() : -1, c.port) << c.url;
    EXPECT_EQ(text(url->path()), c.path) << c.url;
    EXPECT_EQ(text(url->query()), c.query) << c.url;
    EXPECT_EQ(text(url->fragment()), c.fragment) << c.url;
    EXPECT_EQ(text(url->resourceSpecifier()), c.resourceSpecifier) << c.url;
    EXPECT_EQ(text(url->pathComponents()->componentsJoinedByString("|")), c.components) << c.url;
  }
  EXPECT_EQ(text(NSURL::URLWithString("https://user:pw@host/")->user()), "user");
  EXPECT_EQ(text(NSURL::URLWithString("https://user:pw@host/")->password()), "pw");
}

TEST(NSURLTest, TextThatIsNotAUrlGivesNil) {
  const char* cases[] = {"",
                         "http://exa mple.com/",
                         "http://host/\"q\"",
                         "http://host/<x>",
                         "http://host/%zz",
                         "http://host/%4",
                         "http://host:80x/",
                         "http://host/#a#b",
                         "http://[::1/",
                         "caf\u00e9",
                         "http://host/{}",
                         "a\\b"};
  for (const char* text : cases) EXPECT_FALSE(NSURL::URLWithString(text)) << text;
}

TEST(NSURLTest, RelativeReferencesResolveAgainstTheBase) {
  auto base = NSURL::URLWithString("http://a/b/c/d;p?q");
  struct Case {
    const char* reference;
    const char* resolved;
  };
  const Case cases[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"..", "http://a/b/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"https://other/x", "https://other/x"},
  };
  for (const Case& c : cases) {
    auto url = NSURL::URLWithStringRelativeToURL(c.reference, base);
    ASSERT_TRUE(url) << c.reference;
    EXPECT_EQ(text(url->absoluteString()), c.resolved) << c.reference;
  }
}

TEST(NSURLTest, FileUrlsEscapeTheirPaths) {
  auto url = NSURL::fileURLWithPath("/tmp/My Songs/a#1.zip");
  ASSERT_TRUE(url);
  EXPECT_EQ(text(url->absoluteString()), "file:///tmp/My%20Songs/a%231.zip");
  EXPECT_TRUE(url->isFileURL());
  EXPECT_EQ(text(url->path()), "/tmp/My Songs/a#1.zip");
  EXPECT_EQ(text(url->pathExtension()), "zip");
  EXPECT_EQ(text(NSURL::URLWithString("http://h/a")->URLByAppendingPathComponent("b c")->absoluteString()),
            "http://h/a/b%20c");
  EXPECT_FALSE(NSURL::URLWithString("http://h/a")->isFileURL());
  EXPECT_TRUE(NSURL::URLWithString("http://h/a")->isEqual(NSURL::URLWithString("http://h/a").get()));
}

}  // namespace
