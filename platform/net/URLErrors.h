/*
 * Constants only, shared by the code that reports loading failures and the code that checks them.
 */
#pragma once
// The error domain and codes of URL loading, as the platform numbers them.

#include "platform/foundation/FoundationTypes.h"

inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";

// Unscoped and based on NSInteger, so a code compares directly with what an NSError returns;
// callers rely on the exact values, which must not be renumbered.
enum NSURLErrorCode : NSInteger {
  NSURLErrorUnknown = -1,
  NSURLErrorCancelled = -999,
  NSURLErrorBadURL = -1000,
  NSURLErrorTimedOut = -1001,
  NSURLErrorUnsupportedURL = -1002,
  NSURLErrorCannotFindHost = -1003,
  NSURLErrorCannotConnectToHost = -1004,
  NSURLErrorNetworkConnectionLost = -1005,
  NSURLErrorHTTPTooManyRedirects = -1007,
  NSURLErrorNotConnectedToInternet = -1009,
  NSURLErrorBadServerResponse = -1011,
  NSURLErrorZeroByteResource = -1014,
  NSURLErrorAppTransportSecurityRequiresSecureConnection = -1022,
  NSURLErrorDataLengthExceedsMaximum = -1103,
  NSURLErrorSecureConnectionFailed = -1200,
  NSURLErrorServerCertificateUntrusted = -1202,
};
