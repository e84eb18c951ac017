#include "url/url_builder.h"

#include <gtest/gtest.h>

#include "url/percent.h"

namespace {

TEST(URLBuilder, EscapesEachPartForItsPlace) {
    URL url = URLBuilder()
                  .Scheme("HTTP")
                  .UserInfo("me@home:secret")
                  .Host("Example.ORG")
                  .Port(8080)
                  .Path("/a b/c?d")
                  .AddQuery("k&1", "v=1 2")
                  .AddQuery("x", "+")
                  .Fragment("frag ment#")
                  .Build();
    EXPECT_EQ(url.Text(), "http://me%40home:secret@example.org:8080/a%20b/c%3Fd"
                          "?k%261=v%3D1%202&x=%2B#frag%20ment%23");
    EXPECT_EQ(URL::Parse(url.Text()), url);
    EXPECT_EQ(URLDecoder(URLDecoder::Plus::Space)(*url.Info().query), "k&1=v=1 2&x=+");
}

TEST(URLBuilder, HostsOfEachKind) {
    URL v6 = URLBuilder().Scheme("http").Host("FE80::1").Path("/").Build();
    EXPECT_EQ(v6.Text(), "http://[fe80::1]/");
    EXPECT_EQ(v6.Info().hostKind, HostKind::IPv6);
    EXPECT_EQ(URLBuilder().Scheme("http").Host("10.0.0.1").Build().Info().hostKind, HostKind::IPv4);
    EXPECT_EQ(URLBuilder().Scheme("http").Host("a b").Build().Text(), "http://a%20b");
    EXPECT_THROW(URLBuilder().Scheme("http").Host("::g").Build(), MalformedURL);
}

TEST(URLBuilder, SegmentsAndChangesToAnExistingURL) {
    URL base = URL::Parse("http://h/dir/?old");
    URL url = URLBuilder(base).AddSegment("a/b").AddSegment("c").Query("new q").Build();
    EXPECT_EQ(url.Text(), "http://h/dir/a%2Fb/c?new%20q");
    EXPECT_EQ(url.Path().Segments(), (std::vector<std::string>{"dir", "a/b", "c"}));
}

TEST(URLBuilder, RefusesPartsThatMakeNoURL) {
    EXPECT_THROW(URLBuilder().Host("h").Build(), MalformedURL);
    EXPECT_THROW(URLBuilder().Scheme("1x").Build(), MalformedURL);
    EXPECT_THROW(URLBuilder().Scheme("http").Host("h").Path("relative").Build(), MalformedURL);
    EXPECT_THROW(URLBuilder().Scheme("s").Path("//x").Build(), MalformedURL);
    EXPECT_EQ(URLBuilder().Scheme("mailto").Path("a@b").Build().Text(), "mailto:a@b");
}

} // namespace
