#pragma once
// A URL in the generic syntax: scheme://user:password@host:port/path?query#fragment.
// URLWithString answers nil for text that is not a URL (spaces, quotes, non-ASCII bytes, a bad
// percent escape, a second "#", a port that is not a number, empty text). Relative references
// resolve against a base URL by the standard merge and dot-segment rules.

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/NSObject.h"

class NSArray;
class NSNumber;
class NSString;

class NSURL : public NSObject {
  BOPBOP_CLASS(NSURL, NSObject)

  static Ref<NSURL> URLWithString(std::string_view text);
  static Ref<NSURL> URLWithStringRelativeToURL(std::string_view text, const Ref<NSURL>& base);
  // A "file://" URL for a file system path (relative paths start at the working folder).
  static Ref<NSURL> fileURLWithPath(std::string_view path);

  Ref<NSString> absoluteString() const;
  Ref<NSString> scheme() const;             // nil without one
  Ref<NSString> resourceSpecifier() const;  // everything after "scheme:"
  Ref<NSString> user() const;
  Ref<NSString> password() const;
  Ref<NSString> host() const;           // without IPv6 brackets
  Ref<NSNumber> port() const;           // nil without one
  Ref<NSString> path() const;           // percent escapes decoded, no trailing "/" (but "/")
  Ref<NSArray> pathComponents() const;  // "/" first for an absolute path
  Ref<NSString> lastPathComponent() const;
  Ref<NSString> pathExtension() const;
  Ref<NSString> query() const;  // as written, escapes kept
  Ref<NSString> fragment() const;
  bool isFileURL() const;
  Ref<NSURL> URLByAppendingPathComponent(std::string_view component) const;

  bool isEqual(const NSObject* other) const override;
  size_t hash() const override;
  std::string description() const override { return text_; }
  id copy() const override { return id(const_cast<NSURL*>(this)); }

  struct Parts {
    std::optional<std::string> scheme, user, password, host, port, query, fragment;
    std::string path;  // as written
    bool hasAuthority = false;
  };

  explicit NSURL(std::string text, Parts parts) : text_(std::move(text)), parts_(std::move(parts)) {}

 private:
  std::string text_;
  Parts parts_;
};
