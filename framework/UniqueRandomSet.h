#pragma once
// A unique random set: positions 1 to count (or 0 to count - 1 for a
// zero-based set) hold count different values between minimum and maximum,
// drawn from the engine's random source. A count larger than the number of
// allowed values is cut down to it, so drawing always ends.

#include <functional>

class UniqueRandomSet {
  public:
    static constexpr int kPositions = 15;

    UniqueRandomSet(int count = 0, int minimum = 0, int maximum = 0, bool zeroBased = false)
        : count_(count), minimum_(minimum), maximum_(maximum), zeroBased_(zeroBased) {}

    void setRange(int count, int minimum, int maximum);
    // Fills every position with fill first (the store scene's -1 marks).
    void fill(int value);
    // Draws every position, then removes duplicates.
    void random();
    // Draws again the later position of the first equal pair until no pair
    // is equal. Values the rule disallows count as a duplicate.
    void checkRandom();
    // Draws position (counting from 1) again, then checkRandom.
    void createRandom(int position);
    // An extra rule: a value for which it returns true is drawn again.
    void setDisallowed(std::function<bool(int)> rule) { disallowed_ = std::move(rule); }

    int value(int position) const;
    int& operator[](int position) { return values_[clamp(position)]; }
    // The positions in use: the count asked for, at most the positions
    // there are and the values the range (and the rule) allows.
    int count() const;
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    bool contains(int value) const;

  private:
    int first() const { return zeroBased_ ? 0 : 1; }
    int clamp(int position) const {
        return position < 0 ? 0 : position >= kPositions ? kPositions - 1 : position;
    }
    int draw() const;

    int values_[kPositions] = {};
    int count_ = 0;
    int minimum_ = 0;
    int maximum_ = 0;
    bool zeroBased_ = false;
    std::function<bool(int)> disallowed_;
};
