"""The account commands of tarvexd as an operator types them at a shell:
the on/off words `user set` takes, and the rights `user add --rights` gives,
checked in users.xml as the server will read it."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from tarvexd_fixture import ServerTestCase, main, read_utf16_xml

ACCEPTED_WORDS = "1/0, true/false, yes/no or on/off"

# The folder elements of users.xml for each word of --rights.
RIGHT_ELEMENTS = {
    "list": "ALLOW_LIST",
    "download": "ALLOW_DOWNLOAD",
    "upload": "ALLOW_UPLOAD",
    "rename": "ALLOW_RENAME",
    "delete": "ALLOW_DELETE",
    "mkdir": "ALLOW_CREATE_DIRECTORY",
}


class AccountToolsTest(unittest.TestCase):

    def setUp(self):
        if ServerTestCase.tarvexd is None:
            self.skipTest("no --tarvexd given")
        self.data_dir = Path(tempfile.mkdtemp(prefix="tarvex-tools-"))
        self.addCleanup(shutil.rmtree, self.data_dir, True)

    def tool(self, *words, password=None):
        return subprocess.run(
            [ServerTestCase.tarvexd, "--data-dir", str(self.data_dir), "user", *words],
            input=password, capture_output=True, text=True, timeout=30)

    def add(self, name, *options):
        result = self.tool("add", name, "--empty-password", *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def users_bytes(self):
        return (self.data_dir / "users.xml").read_bytes()

    def account(self, name):
        for user in read_utf16_xml(self.data_dir / "users.xml").iter("USER"):
            if user.findtext("NAME") == name:
                return user
        self.fail(f"no account {name!r} in users.xml")

    def home_rights(self, name):
        """The words of the rights the account's home folder holds."""
        for folder in self.account(name).iter("FOLDER"):
            if folder.findtext("HOME_DIRECTORY") == "1":
                return {word for word, element in RIGHT_ELEMENTS.items()
                        if folder.findtext(element) == "1"}
        self.fail(f"{name!r} has no home folder")

    def test_set_takes_the_shell_words_for_on_and_off(self):
        self.add("bob")
        # (value, whether it switches on); each case starts from the
        # opposite, so a value that is ignored shows.
        table = [("1", True), ("0", False), ("true", True), ("FALSE", False),
                 ("Yes", True), ("no", False), ("ON", True), ("oFF", False),
                 ("tRuE", True), ("NO", False)]
        for value, on in table:
            for attribute, element, on_means in (("ALLOW_LIST", "FOLDER/ALLOW_LIST", "1"),
                                                 ("enable", "ACCOUNT_DISABLED", "0")):
                with self.subTest(attribute=attribute, value=value):
                    before = "0" if on else "1"
                    self.assertEqual(self.tool("set", "bob", attribute, before).returncode, 0)
                    result = self.tool("set", "bob", attribute, value)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    stored = self.account("bob").findtext(element)
                    self.assertEqual(stored == on_means, on, f"{element} is {stored}")

    def test_set_refuses_other_words_with_status_2(self):
        self.add("bob")
        self.assertEqual(self.tool("set", "bob", "ALLOW_UPLOAD", "1").returncode, 0)
        for attribute in ("ALLOW_UPLOAD", "ENABLE", "enable_pswd", "ALLOW_CREATEDIR"):
            # "t" and "T..." switch on under SITE SETATTR's rule; here they
            # are as unclear as the rest.
            for value in ("t", "TRUTH", "2", "-1", "", "y", "n", "enabled", "off ", "0x1"):
                with self.subTest(attribute=attribute, value=value):
                    before = self.users_bytes()
                    result = self.tool("set", "bob", attribute, value)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    self.assertIn(ACCEPTED_WORDS, result.stderr)
                    self.assertIn(f'"{value}"', result.stderr)
                    self.assertEqual(self.users_bytes(), before)

    def test_set_of_a_text_attribute_takes_the_value_as_written(self):
        self.add("bob")
        home = self.data_dir / "some home"
        home.mkdir()
        result = self.tool("set", "bob", "HOME", str(home).replace(" ", "+"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.account("bob").findtext("FOLDER/PATH"), str(home))

    def test_rights_given_at_add_land_in_the_home_folder(self):
        table = [
            (["--rights", "list,download"], {"list", "download"}),
            (["--rights", "all"], set(RIGHT_ELEMENTS)),
            (["--rights", "ALL"], set(RIGHT_ELEMENTS)),
            (["--rights", "Upload, mkdir"], {"upload", "mkdir"}),
            (["--rights", "delete,delete,rename"], {"delete", "rename"}),
            (["--rights", "list,download,upload,rename,delete,mkdir"], set(RIGHT_ELEMENTS)),
        ]
        for number, (options, rights) in enumerate(table):
            name = f"user{number}"
            with self.subTest(options=options):
                result = self.add(name, *options)
                self.assertEqual(self.home_rights(name), rights)
                self.assertEqual(self.account(name).findtext("ADMINISTRATOR"), "0")
                self.assertIn(f'added "{name}"', result.stdout)
                for word in rights:
                    self.assertIn(word, result.stdout)

    def test_add_without_rights_keeps_the_default_and_says_so(self):
        result = self.add("bob")
        self.assertEqual(self.home_rights("bob"), {"download"})
        self.assertIn("rights: download\n", result.stdout)
        self.assertNotIn("administrator", result.stdout)

    def test_admin_makes_an_administrator(self):
        result = self.add("root2", "--admin", "--rights", "list")
        self.assertEqual(self.account("root2").findtext("ADMINISTRATOR"), "1")
        self.assertEqual(self.home_rights("root2"), {"list"})
        self.assertIn("administrator", result.stdout)

    def test_unknown_rights_are_refused_before_anything_is_stored(self):
        self.add("bob")
        before = self.users_bytes()
        for rights in ("list,foo", "", "none", "list;download", "all,list"):
            with self.subTest(rights=rights):
                result = self.tool("add", "eve", "--empty-password", "--rights", rights)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("--rights", result.stderr)
                self.assertEqual(self.users_bytes(), before)
        for option in (["--rights"], ["--admin"]):
            with self.subTest(option=option):
                # Only `user add` takes them.
                result = self.tool("passwd", "bob", "--empty-password", *option)
                self.assertEqual(result.returncode, 2, result.stderr)


if __name__ == "__main__":
    main()
