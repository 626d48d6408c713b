/*
 * Pins down the observable behaviour of MFC's array, list and map templates and their ready-made
 * word, pointer and string versions. Expected values are exact, down to array capacities, hash
 * values and the order in which maps are walked, so a change to growth, hashing or bucket linking
 * shows up here. Each test builds its own collections; error cases go through one helper that
 * turns the thrown exception into a bool, and map walks through another that collects the keys.
 * The only shared state is the live-object counter, which its test expects back at zero.
 */
#include <afxtempl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exposes the capacity MFC's growth rule decides.
template <class TYPE>
struct InspectedArray : CArray<TYPE, TYPE> {
  // The base class depends on TYPE, so the member is found only through this->.
  INT_PTR capacity() const { return this->m_nMaxSize; }
};

template <class Body>
bool raisesInvalidArg(Body body) {
  // MFC throws exceptions by pointer, and the catcher must release them with Delete. Any other
  // exception type escapes and fails the test.
  try {
    body();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return true;
  }
  return false;
}

// Counts live objects so every element made is also destroyed once.
struct Tracked {
  static inline int alive = 0;
  int value;
  // The value -1 marks elements the array made itself to fill a gap.
  Tracked() : value(-1) { ++alive; }
  Tracked(int v) : value(v) { ++alive; }
  Tracked(const Tracked& other) : value(other.value) { ++alive; }
  // Assignment leaves the count alone, since no object is made or destroyed.
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() { --alive; }
};

// GetNextAssoc fills key and value and moves pos on; pos becomes null after the last pair, and
// starts null for an empty map.
template <class MAP, class KEY, class VALUE>
std::vector<KEY> iterationOrder(const MAP& map) {
  std::vector<KEY> keys;
  KEY key{};
  VALUE value{};
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    keys.push_back(key);
  }
  return keys;
}

}  // namespace

TEST(CArray, GrowsAsMfcDoes) {
  // Capacity after each count of Add calls with grow-by 0: first the exact size, then an eighth
  // of the size clamped to 4 ... 1024.
  struct Case {
    INT_PTR growBy;
    INT_PTR adds;
    INT_PTR capacity;
  } cases[] = {
      {0, 1, 1},     {0, 2, 5},      {0, 5, 5},       {0, 6, 9},           {0, 10, 13},
      {0, 40, 41},   {0, 41, 41},    {0, 42, 46},     {0, 100, 102},       {0, 20000, 20967},
      {10, 1, 10},   {10, 11, 20},   {3, 4, 6},
  };
  // With grow-by 0 the second Add finds capacity 1 full and adds the minimum step of 4, giving 5.
  // At 41 elements an eighth is 5, so the 42nd Add gives 46. A fixed step of 3 goes 3, then 6.
  for (const Case& c : cases) {
    InspectedArray<int> array;
    // Sets the step while leaving the array empty, so the first Add makes the first allocation.
    array.SetSize(0, c.growBy);
    for (INT_PTR i = 0; i < c.adds; ++i) ASSERT_EQ(array.Add(static_cast<int>(i)), i);
    EXPECT_EQ(array.capacity(), c.capacity) << "grow by " << c.growBy << ", " << c.adds << " adds";
    EXPECT_EQ(array.GetSize(), c.adds);
    EXPECT_EQ(array.GetUpperBound(), c.adds - 1);
    EXPECT_EQ(array[c.adds - 1], c.adds - 1);
  }
  InspectedArray<int> sized;
  sized.SetSize(7);
  EXPECT_EQ(sized.capacity(), 7);
  EXPECT_EQ(sized[6], 0);  // new elements start zeroed
  sized.SetSize(3);
  // The array still has room for 7 unless FreeExtra gives the surplus back.
  sized.FreeExtra();
  EXPECT_EQ(sized.capacity(), 3);
}

TEST(CArray, BadIndexesRaiseInvalidArg) {
  CArray<int, int> array;
  array.SetSize(3);
  // Selects the const operator[], which has to check its index as well.
  const CArray<int, int>& constant = array;
  EXPECT_TRUE(raisesInvalidArg([&] { array.GetAt(3); }));
  EXPECT_TRUE(raisesInvalidArg([&] { array.GetAt(-1); }));
  EXPECT_TRUE(raisesInvalidArg([&] { constant[3]; }));
  EXPECT_TRUE(raisesInvalidArg([&] { array[3] = 1; }));
  EXPECT_TRUE(raisesInvalidArg([&] { array.SetAt(5, 1); }));
  EXPECT_TRUE(raisesInvalidArg([&] { array.ElementAt(-2); }));
  // The start is valid, but two elements from index 2 would reach past the size of 3.
  EXPECT_TRUE(raisesInvalidArg([&] { array.RemoveAt(2, 2); }));
  EXPECT_TRUE(raisesInvalidArg([&] { array.RemoveAt(-1); }));
  EXPECT_TRUE(raisesInvalidArg([&] { array.InsertAt(-1, 0); }));
  EXPECT_TRUE(raisesInvalidArg([&] { array.SetSize(-1); }));
  EXPECT_TRUE(raisesInvalidArg([&] { array.SetAtGrow(-1, 0); }));
  // Removing nothing at the end is allowed, because 3 + 0 does not exceed the size.
  EXPECT_FALSE(raisesInvalidArg([&] { array.RemoveAt(3, 0); }));
  EXPECT_EQ(array.GetSize(), 3);

  CArray<int, int> empty;
  EXPECT_TRUE(raisesInvalidArg([&] { empty.GetAt(0); }));
  EXPECT_EQ(empty.GetData(), nullptr);
}

TEST(CArray, InsertRemoveCopyAndAppendKeepOrderAndElements) {
  {
    CArray<Tracked> array;
    for (int i = 0; i < 5; ++i) array.Add(Tracked(i));
    array.InsertAt(1, Tracked(10), 2);           // 0 10 10 1 2 3 4
    array.InsertAt(9, Tracked(20));              // past the end: 7 and 8 are default
    // Removes the values 2 and 3; the ten elements become eight, and the two gap fillers stay as
    // -1.
    array.RemoveAt(4, 2);                        // 0 10 10 1 4 _ _ 20
    array.Add(array[0]);                         // an element of the array itself, while it grows
    std::vector<int> values;
    for (INT_PTR i = 0; i < array.GetSize(); ++i) values.push_back(array[i].value);
    EXPECT_EQ(values, (std::vector<int>{0, 10, 10, 1, 4, -1, -1, 20, 0}));

    CArray<Tracked> other;
    other.Add(Tracked(7));
    // Append returns the index of the first element it added: one was there, so 1, and nine more
    // make ten.
    EXPECT_EQ(other.Append(array), 1);
    EXPECT_EQ(other.GetSize(), 10);
    EXPECT_EQ(other[9].value, 0);
    // Inserting an array into itself doubles it to 20 and moves the old first element, 7, to index
    // 10.
    other.InsertAt(0, &other);
    EXPECT_EQ(other.GetSize(), 20);
    EXPECT_EQ(other[10].value, 7);
    array.Copy(other);
    EXPECT_EQ(array.GetSize(), 20);
    EXPECT_EQ(array[19].value, 0);
    array.RemoveAll();
    EXPECT_TRUE(array.IsEmpty());
    // Only the 20 elements of the other array may remain; leaving the scope then brings the count
    // to 0.
    EXPECT_EQ(Tracked::alive, 20);
  }
  EXPECT_EQ(Tracked::alive, 0);

  CWordArray words;
  words.Add(5);
  CPtrArray pointers;
  pointers.Add(&words);
  EXPECT_EQ(pointers[0], &words);
  CByteArray bytes;
  bytes.SetSize(2);
  bytes[1] = 0xFF;
  // Holds only if the element type is unsigned; a signed byte would read back as -1.
  EXPECT_EQ(bytes.GetData()[1], 0xFF);
}

TEST(CList, KeepsOrderThroughPositions) {
  CList<int, int> list;
  list.AddTail(2);
  list.AddHead(1);
  POSITION three = list.AddTail(3);
  // The position saved for 3 has to stay valid while neighbours are inserted on both sides.
  list.InsertBefore(three, 25);
  list.InsertAfter(three, 4);
  std::vector<int> forward, backward;
  for (POSITION pos = list.GetHeadPosition(); pos;) forward.push_back(list.GetNext(pos));
  for (POSITION pos = list.GetTailPosition(); pos;) backward.push_back(list.GetPrev(pos));
  EXPECT_EQ(forward, (std::vector<int>{1, 2, 25, 3, 4}));
  EXPECT_EQ(backward, (std::vector<int>{4, 3, 25, 2, 1}));

  EXPECT_EQ(list.GetAt(list.FindIndex(2)), 25);
  // Five elements have indexes 0 to 4, so 5 is the first one missing.
  EXPECT_EQ(list.FindIndex(5), nullptr);
  list.RemoveAt(list.Find(25));
  EXPECT_EQ(list.Find(25), nullptr);
  // The search starts after the given position, so the 3 found there is not found again.
  EXPECT_EQ(list.Find(3, list.Find(3)), nullptr);
  EXPECT_EQ(list.RemoveHead(), 1);
  EXPECT_EQ(list.RemoveTail(), 4);
  EXPECT_EQ(list.GetCount(), 2);
  // Adding a list to itself must copy only the nodes present at the start, or it would never end:
  // 2 elements become 4 here and 8 on the next line.
  list.AddTail(&list);
  list.AddHead(&list);
  forward.clear();
  for (POSITION pos = list.GetHeadPosition(); pos;) forward.push_back(list.GetNext(pos));
  EXPECT_EQ(forward, (std::vector<int>{2, 3, 2, 3, 2, 3, 2, 3}));

  list.RemoveAll();
  EXPECT_TRUE(raisesInvalidArg([&] { list.GetHead(); }));
  EXPECT_TRUE(raisesInvalidArg([&] { list.RemoveTail(); }));
  EXPECT_TRUE(raisesInvalidArg([&] { list.GetAt(nullptr); }));
}

TEST(HashKey, FollowsMfc) {
  // Integers lose their low four bits, so 0 to 15 all hash to 0.
  EXPECT_EQ(HashKey<int>(0x1234), 0x123u);
  EXPECT_EQ(HashKey<WORD>(15), 0u);
  EXPECT_EQ(HashKey<void*>(reinterpret_cast<void*>(0x1230)), 0x123u);
  // Each character is added to 33 times the hash so far: 97 * 33 + 98 = 3299.
  EXPECT_EQ(HashKey<const char*>("ab"), 97u * 33 + 98);
  EXPECT_EQ(HashKey<const char*>(""), 0u);
  // The bytes are -80 and -95 as signed characters: -80 * 33 - 95 = -2735, which wraps to this
  // value in 32 bits.
  EXPECT_EQ(HashKey<const char*>("\xb0\xa1"), 4294964561u);  // characters are signed
}

TEST(CMap, IteratesBucketsInOrderAndEachNewestFirst) {
  // Key → bucket with 17 buckets: (key >> 4) % 17.
  struct Case {
    UINT tableSize;
    std::vector<int> inserted;
    std::vector<int> removed;
    std::vector<int> expected;
  } cases[] = {
      {17, {0, 16, 1, 272, 32, 5, 48}, {}, {5, 272, 1, 0, 16, 32, 48}},
      {17, {0, 16, 1, 272, 32, 5, 48}, {272, 16}, {5, 1, 0, 32, 48}},
      {17, {48, 32, 16, 0}, {}, {0, 16, 32, 48}},
      {17, {1, 1, 2}, {}, {2, 1}},  // setting a key again keeps its place
      {7, {0, 16, 112, 128}, {}, {112, 0, 128, 16}},
      {1, {3, 400, 17}, {}, {17, 400, 3}},
  };
  // In the first case 0, 1, 272 and 5 share bucket 0, since 272 >> 4 is 17 and 17 % 17 is 0. They
  // come out newest first as 5, 272, 1, 0, followed by buckets 1 to 3 with 16, 32 and 48.
  for (const Case& c : cases) {
    CMap<int, int, int, int> map;
    // Skipped for 17, so those cases also prove that 17 is the default size.
    if (c.tableSize != 17) map.InitHashTable(c.tableSize);
    for (int key : c.inserted) map[key] = key * 10;
    for (int key : c.removed) EXPECT_TRUE(map.RemoveKey(key)) << key;
    EXPECT_EQ((iterationOrder<CMap<int, int, int, int>, int, int>(map)), c.expected) << "table " << c.tableSize;
    EXPECT_EQ(map.GetCount(), static_cast<INT_PTR>(c.expected.size()));
    EXPECT_EQ(map.GetHashTableSize(), c.tableSize);
  }

  using StringMap = CMap<std::string, const char*, int, int>;
  StringMap names;
  for (const char* name : {"UserInfo", "Plaza", "Option", "ServerOption", "Golbal", "Lobbyhall"}) names.SetAt(name, 1);
  // The order follows from the string hash and the 17 buckets, not from the alphabet or insertion.
  EXPECT_EQ((iterationOrder<StringMap, std::string, int>(names)),
            (std::vector<std::string>{"ServerOption", "Lobbyhall", "Option", "Golbal", "Plaza", "UserInfo"}));
}

TEST(CMap, LookupSetRemoveAndTableSize) {
  CMapWordToPtr map;
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  void* found = nullptr;
  EXPECT_FALSE(map.Lookup(1, found));
  EXPECT_FALSE(map.RemoveKey(1));
  map.SetAt(1, &map);
  map[2] = nullptr;
  EXPECT_TRUE(map.Lookup(1, found));
  EXPECT_EQ(found, &map);
  EXPECT_EQ(map.GetSize(), 2);

  // Removing the association just returned while walking is safe.
  WORD key = 0;
  void* value = nullptr;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    // Works because pos has already moved on to the next association.
    map.RemoveKey(key);
  }
  EXPECT_TRUE(map.IsEmpty());

  // The table size changes only while the map is empty.
  map.InitHashTable(31);
  EXPECT_EQ(map.GetHashTableSize(), 31u);
  map[5] = nullptr;
  // Captured and dropped, so anything the refused resize prints stays out of the test output.
  testing::internal::CaptureStderr();
  map.InitHashTable(101);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(map.GetHashTableSize(), 31u);
  EXPECT_TRUE(map.Lookup(5, value));
  map.RemoveAll();
  // Emptying the map keeps the size chosen earlier instead of returning to 17.
  EXPECT_EQ(map.GetHashTableSize(), 31u);
  POSITION none = nullptr;
  EXPECT_TRUE(raisesInvalidArg([&] { map.GetNextAssoc(none, key, value); }));
}

TEST(StringCollections, ArraysListsAndMapsOfCString) {
  CStringArray names;
  names.Add("Plaza");
  names.Add(CString("UserInfo"));
  names.InsertAt(0, "Option");
  names.Add(names[0]);
  ASSERT_EQ(names.GetSize(), 4);
  EXPECT_STREQ(names[0], "Option");
  EXPECT_STREQ(names[3], "Option");
  names.RemoveAt(0);
  EXPECT_STREQ(names.GetAt(0), "Plaza");

  CStringList list;
  list.AddTail("b");
  list.AddHead("a");
  EXPECT_NE(list.Find("b"), nullptr);
  EXPECT_STREQ(list.GetHead(), "a");

  // The same names in the same order as the std::string map above: the hash runs over bytes.
  CMapStringToString map;
  for (const char* name : {"UserInfo", "Plaza", "Option", "ServerOption", "Golbal", "Lobbyhall"}) map.SetAt(name, name);
  EXPECT_EQ((iterationOrder<CMapStringToString, CString, CString>(map)),
            (std::vector<CString>{"ServerOption", "Lobbyhall", "Option", "Golbal", "Plaza", "UserInfo"}));
  CString value;
  EXPECT_TRUE(map.Lookup("Golbal", value));
  EXPECT_STREQ(value, "Golbal");
  EXPECT_FALSE(map.Lookup("golbal", value));  // keys compare with their case
  // Assigning through an existing key replaces its value.
  map["Plaza"] = "changed";
  EXPECT_TRUE(map.Lookup("Plaza", value));
  EXPECT_STREQ(value, "changed");
  // Both key forms must hash alike, or a text lookup would search a different bucket from the one
  // the CString was stored in.
  EXPECT_EQ(HashKey<const CString&>(CString("ab")), HashKey<const char*>("ab"));

  CMapStringToPtr pointers;
  pointers["x"] = &map;
  void* found = nullptr;
  EXPECT_TRUE(pointers.Lookup("x", found));
  EXPECT_EQ(found, &map);
}
