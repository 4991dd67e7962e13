#pragma once
// What a class implements to travel through keyed archives. The unarchiver finds the class by the
// name recorded in the archive, makes an instance with its default constructor and hands it the
// coder; so an archivable class is registered (BOPBOP_REGISTER), default-constructible, and
// derives from this interface beside its superclass:
//
//   class BBHScoreEvent : public NSObject, public NSCoding {
//     BOPBOP_CLASS(BBHScoreEvent, NSObject)
//     void encodeWithCoder(NSCoder* coder) const override {
//       coder->encodeIntForKey(score_, "score");
//       coder->encodeDoubleForKey(gameTime_, "gameTime");
//     }
//     bool initWithCoder(NSCoder* coder) override {
//       score_ = coder->decodeIntForKey("score");
//       gameTime_ = coder->decodeDoubleForKey("gameTime");
//       return true;
//     }
//   };

class NSCoder;

class NSCoding {
 public:
  virtual ~NSCoding() = default;
  virtual void encodeWithCoder(NSCoder* coder) const = 0;
  // Fills the fresh instance; false refuses the archive, which then decodes to nil.
  virtual bool initWithCoder(NSCoder* coder) = 0;
};
