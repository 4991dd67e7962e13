#pragma once
// How a text-taking view would like its keyboard: kept as values for the code that reads them
// back; the desktop keyboard types the same whatever they say.

#include <cstdint>

enum UIKeyboardType : int32_t {
  UIKeyboardTypeDefault = 0,
  UIKeyboardTypeASCIICapable = 1,
  UIKeyboardTypeNumbersAndPunctuation = 2,
  UIKeyboardTypeURL = 3,
  UIKeyboardTypeNumberPad = 4,
  UIKeyboardTypePhonePad = 5,
  UIKeyboardTypeNamePhonePad = 6,
  UIKeyboardTypeEmailAddress = 7,
};

enum UIReturnKeyType : int32_t {
  UIReturnKeyDefault = 0,
  UIReturnKeyGo = 1,
  UIReturnKeyNext = 4,
  UIReturnKeySearch = 6,
  UIReturnKeySend = 7,
  UIReturnKeyDone = 9,
};

enum UITextAutocorrectionType : int32_t {
  UITextAutocorrectionTypeDefault = 0,
  UITextAutocorrectionTypeNo = 1,
  UITextAutocorrectionTypeYes = 2,
};

enum UITextAutocapitalizationType : int32_t {
  UITextAutocapitalizationTypeNone = 0,
  UITextAutocapitalizationTypeWords = 1,
  UITextAutocapitalizationTypeSentences = 2,
  UITextAutocapitalizationTypeAllCharacters = 3,
};

struct UITextInputTraits {
  UIKeyboardType keyboardType = UIKeyboardTypeDefault;
  UIReturnKeyType returnKeyType = UIReturnKeyDefault;
  UITextAutocorrectionType autocorrectionType = UITextAutocorrectionTypeDefault;
  UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationTypeSentences;
  bool secureTextEntry = false;
};
