"""The schedule editor in a real browser, against `plugin-host serve` on a
seeded database: what the page draws is compared with the server's own time
cards (read with `plugin-host dump` and turned into quarter-hour cells here,
from the seconds the server holds), and every change the page makes is
checked on the server.

    test_editor.py PLUGIN_HOST SCREENSHOT_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

HERE = os.path.dirname(os.path.abspath(__file__))
PLUGIN_HOST = SCREENSHOTS = None
SEED = os.path.join(HERE, '..', 'plugin-host', 'data', 'seed.xml')
ODD_SHAPES = os.path.join(HERE, 'data', 'odd-shapes.xml')
WAIT = 20
TOKEN_MESSAGE = 'The access token is wrong or missing: open the URL plugin-host printed.'


def host(db, *args):
    done = subprocess.run([PLUGIN_HOST, '--db', db, *args], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(f'plugin-host {" ".join(args)}: {done.returncode} {done.stderr}')
    return done.stdout


def serve(db):
    """A `plugin-host serve` process on a free loopback port, and its URL."""
    process = subprocess.Popen([PLUGIN_HOST, '--db', db, 'serve', '--listen', '127.0.0.1:0'],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    url = process.stdout.readline().strip()
    if not re.match(r'^http://127\.0\.0\.1:\d+/#token=\S+$', url):
        process.kill()
        raise AssertionError(f'plugin-host serve printed {url!r}')
    return process, url


def stop(process):
    process.terminate()
    process.wait(10)
    process.stdout.close()


def cells_of_frames(frames):
    """7 x 96 cell texts: 'off', 'one:MODE' or 'mixed', '~' when the
    recording leaves part of the quarter hour out."""
    cells = []
    for day in range(1, 8):
        spans = [(b, e, mode) for days, intervals, mode in frames if day in days for b, e in intervals]
        for q in range(96):
            lo, hi = q * 900, q * 900 + 900
            inside = sorted((max(b, lo), min(e, hi), m) for b, e, m in spans if b < hi and e > lo)
            covered, reach = 0, lo
            for b, e, _ in inside:
                if e > reach:
                    covered += e - max(b, reach)
                    reach = e
            modes = {m for _, _, m in inside}
            text = 'off' if not modes else f'one:{next(iter(modes))}' if len(modes) == 1 else 'mixed'
            cells.append(text + ('~' if modes and covered < 900 else ''))
    return cells


def server_cards(db):
    """The server's time cards by identifier: name, revision, cameras, cells."""
    cards = {}
    for card in ElementTree.fromstring(host(db, 'dump')).findall('Tmcard'):
        frames = []
        for ele in card.findall('Mapping/Ele'):
            if ele.findtext('Frame/RepeatMod') != 'Weekly':
                continue
            days = {int(float(d.get('B'))) for d in ele.findall('Frame/DayList/Ele')}
            intervals = [(max(0, int(i.get('B'))), min(86400, int(i.get('E'))))
                         for i in ele.findall('Frame/Intervals/Ele')]
            frames.append((days, intervals, ele.findtext('RecMode') or ''))
        cards[card.findtext('TmcardID')] = {
            'name': card.findtext('Name'),
            'revision': card.findtext('Revision'),
            'cameras': [(c.findtext('Name'), c.findtext('GrpID')) for c in card.findall('CamList/Cam')],
            'cells': cells_of_frames(frames),
        }
    return cards


def painted(cells, days, quarters, text):
    cells = list(cells)
    for day in days:
        for q in quarters:
            cells[day * 96 + q] = text
    return cells


def viewport(driver, width, height):
    # The page's own size, not the window's: a window of 1280x800 leaves the
    # page less than that.
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                           {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': width < 600})


class Editor(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix='browser-test-')
        cls.db = os.path.join(cls.dir, 'server.sqlite')
        host(cls.db, 'seed', SEED)
        with open(ODD_SHAPES, encoding='utf-8') as f:
            host(cls.db, 'raw', 'InsRecTmcard', f.read())
        cls.serve, cls.url = serve(cls.db)
        options = webdriver.ChromeOptions()
        for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                         '--disable-background-networking', '--disable-component-update', '--disable-sync',
                         '--user-data-dir=' + os.path.join(cls.dir, 'profile')):
            options.add_argument(argument)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        cls.driver = webdriver.Chrome(service=Service(shutil.which('chromedriver')), options=options)
        viewport(cls.driver, 1280, 800)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        stop(cls.serve)
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        self.allowed_console = []

    def tearDown(self):
        # Every message the page left in the console at error level fails the test.
        severe = [e['message'] for e in self.driver.get_log('browser') if e['level'] == 'SEVERE'
                  and not any(re.search(p, e['message']) for p in self.allowed_console)]
        self.assertEqual(severe, [], 'errors in the browser console')

    # ---- the page ----

    def open(self, url=None):
        self.driver.get(url or self.url)
        self.wait_status(r'^Read \d+ schedules?\.$')

    def wait_status(self, pattern):
        try:
            WebDriverWait(self.driver, WAIT).until(
                lambda d: re.search(pattern, d.find_element(By.ID, 'status').text))
        except TimeoutException:
            self.fail(f'status {self.driver.find_element(By.ID, "status").text!r}, '
                      f'alert {self.alert_text()!r}, waiting for {pattern!r}')

    def alert_text(self):
        alert = self.driver.find_element(By.ID, 'alert')
        return self.driver.find_element(By.ID, 'alert-text').text if alert.is_displayed() else ''

    def wait_alert(self):
        WebDriverWait(self.driver, WAIT).until(lambda d: self.alert_text())
        return self.alert_text()

    def card(self, card_id):
        return self.driver.find_element(By.CSS_SELECTOR, f'.card[data-id="{card_id}"]')

    def page_cells(self):
        return self.driver.execute_script("""
            const cards = {};
            for (const card of document.querySelectorAll('.card')) {
              const cells = new Array(672);
              for (const c of card.querySelectorAll('[role=gridcell]')) {
                const text = c.dataset.state === 'one' ? 'one:' + c.dataset.mode : c.dataset.state;
                cells[Number(c.dataset.day) * 96 + Number(c.dataset.quarter)] =
                  text + (c.dataset.partial === 'true' ? '~' : '');
              }
              cards[card.dataset.id] = cells;
            }
            return cards;""")

    def cell(self, card_id, day, quarter):
        return self.card(card_id).find_element(
            By.CSS_SELECTOR, f'[role=gridcell][data-day="{day}"][data-quarter="{quarter}"]')

    def brush(self, mode, triggers=()):
        self.driver.find_element(By.CSS_SELECTOR, f'input[name="brush"][value="{mode}"]').click()
        for box in self.driver.find_elements(By.CSS_SELECTOR, '#triggers input'):
            if box.is_selected() != (box.get_attribute('value') in triggers):
                self.driver.execute_script('arguments[0].click()', box)

    def assert_page_shows_server(self):
        server = server_cards(self.db)
        page = self.page_cells()
        self.assertEqual(sorted(page), sorted(server))
        for card_id, card in server.items():
            self.assertEqual(page[card_id], card['cells'], f'cells of time card {card_id}')
            self.assertIn(card['name'], self.card(card_id).find_element(By.TAG_NAME, 'h2').text)
            shown = self.card(card_id).find_element(By.CLASS_NAME, 'card-cameras').text
            for name, group in card['cameras']:
                self.assertIn(f'{name} (group {group})', shown)
        return server

    def screenshot(self, name):
        if SCREENSHOTS:
            os.makedirs(SCREENSHOTS, exist_ok=True)
            self.driver.save_screenshot(os.path.join(SCREENSHOTS, name + '.png'))

    # ---- the tests ----

    def test_every_grid_shows_the_time_card_the_server_holds(self):
        for width, height, name in ((1280, 800, 'wide'), (390, 844, 'phone')):
            viewport(self.driver, width, height)
            self.open()
            self.assert_page_shows_server()
            self.driver.execute_script('window.scrollTo(0, 0)')
            self.screenshot(f'{name}-top')
            self.driver.execute_script("document.querySelector('.card[data-id=\"8\"]').scrollIntoView()")
            self.screenshot(f'{name}-odd-shapes')
        viewport(self.driver, 1280, 800)
        # The event block's triggers are said on hover and to assistive technology.
        monday = self.cell('8', 0, 4)
        for said in (monday.get_attribute('title'), monday.get_attribute('aria-label')):
            self.assertIn('Event on Motion, PIR sensor, Face, Fire spot, Digital input', said)
            self.assertIn('00:20–08:20', said)
        self.assertIn('overlapping', self.cell('8', 2, 32).get_attribute('title'))
        self.assertIn('Not repeating weekly', self.card('8').text)
        self.assertIn('several schedules at once', self.driver.find_element(By.ID, 'in-force').text)

    def test_painted_blocks_are_saved_with_the_cameras_and_shown_after_a_reload(self):
        self.open()
        before = server_cards(self.db)['8']
        # Continuous by mouse over Tuesday and Wednesday 12:00 to 14:00.
        self.brush('Continuous')
        ActionChains(self.driver).click_and_hold(self.cell('8', 1, 48)).move_to_element(
            self.cell('8', 2, 55)).release().perform()
        # Event on line crossing by keyboard, Saturday 06:00 to 07:00, then a
        # gap of no recording in the middle of Monday's odd event block.
        self.brush('Event', ('lineDetection',))
        self.cell('8', 5, 24).click()
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.ARROW_DOWN * 3).key_up(Keys.SHIFT).send_keys(
            Keys.SPACE).perform()
        self.brush('')
        self.cell('8', 0, 16).click()
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.PAGE_DOWN).key_up(Keys.SHIFT).send_keys(
            Keys.ENTER).perform()
        expected = painted(before['cells'], (1, 2), range(48, 56), 'one:Continuous')
        expected = painted(expected, (5,), range(24, 28), 'one:Event')
        expected = painted(expected, (0,), range(16, 21), 'off')
        self.assertEqual(self.page_cells()['8'], expected)
        self.assertIn('Unsaved changes', self.card('8').text)

        self.card('8').find_element(By.CLASS_NAME, 'save').click()
        self.wait_status('^Saved “Odd shapes”')
        after = server_cards(self.db)['8']
        self.assertEqual(after['cells'], expected)
        self.assertEqual(after['cameras'], before['cameras'])
        self.assertEqual(int(after['revision']), int(before['revision']) + 1)
        saturday = self.cell('8', 5, 25).get_attribute('title')
        self.assertIn('Event on Line crossing (06:00–07:00)', saturday)
        self.driver.refresh()
        self.wait_status(r'^Read \d+ schedules?\.$')
        self.assertEqual(self.page_cells()['8'], expected)

    def test_cameras_move_and_schedules_are_created_renamed_and_deleted(self):
        self.open()
        self.driver.find_element(By.ID, 'create-name').send_keys('Lobby', Keys.ENTER)
        self.wait_status('^Created “Lobby”')
        lobby = [i for i, c in server_cards(self.db).items() if c['name'] == 'Lobby']
        self.assertEqual(len(lobby), 1)
        lobby = lobby[0]
        self.assertEqual(self.page_cells()[lobby], ['off'] * 672)

        self.card('2').find_element(By.CSS_SELECTOR, 'input[data-camera="C_1"]').click()
        Select(self.driver.find_element(By.ID, 'move-target')).select_by_value(lobby)
        self.driver.find_element(By.ID, 'move').click()
        self.wait_status('^Moved the camera to “Lobby”')
        server = self.assert_page_shows_server()
        self.assertEqual(server[lobby]['cameras'], [('C_1', '1')])
        self.assertEqual(server['2']['cameras'], [])

        # Taken off every schedule, the camera stays on the page to be put back.
        self.card(lobby).find_element(By.CSS_SELECTOR, 'input[data-camera="C_1"]').click()
        self.driver.find_element(By.ID, 'quick-none').click()
        self.wait_status('^No recording: done')
        self.assertFalse(any(('C_1', '1') in c['cameras'] for c in server_cards(self.db).values()))
        self.driver.find_element(By.CSS_SELECTOR, '#loose-list input[data-camera="C_1"]').click()
        self.driver.find_element(By.ID, 'quick-continuous').click()
        self.wait_status('^Default continuous recording: done')
        self.assertEqual(server_cards(self.db)['2']['cameras'], [('C_1', '1')])

        # Customised recording takes the time frames of the schedule chosen for it.
        self.card('8').find_element(By.CSS_SELECTOR, 'input[data-camera="C_9"]').click()
        Select(self.driver.find_element(By.ID, 'customise-source')).select_by_value('7')
        self.driver.find_element(By.ID, 'quick-customise').click()
        self.wait_status('^Customised recording: done')
        server = self.assert_page_shows_server()
        customised = [c for c in server.values() if c['name'] == 'KOLT2 Customize Recording']
        self.assertEqual([c['cameras'] for c in customised], [[('C_9', '2')]])
        self.assertEqual(customised[0]['cells'], server['7']['cells'])

        self.card(lobby).find_element(By.XPATH, './/button[text()="Rename"]').click()
        name = self.driver.switch_to.active_element
        name.clear()
        name.send_keys('Lobby & hall', Keys.ENTER)
        self.wait_status('^Saved “Lobby & hall”')
        self.assertEqual(server_cards(self.db)[lobby]['name'], 'Lobby & hall')

        # A name another card holds as its fixed one: the server refuses it ("-1").
        self.driver.find_element(By.ID, 'create-name').send_keys('KOLT2 Default Event Recording', Keys.ENTER)
        self.assertEqual(self.wait_alert(), 'The server refused creating “KOLT2 Default Event Recording”.')
        self.assertEqual(len(server_cards(self.db)), len(self.page_cells()))

        delete = self.card(lobby).find_element(By.CLASS_NAME, 'danger')
        delete.click()
        delete.click()
        self.wait_status('^Deleted “Lobby & hall”')
        self.assertNotIn(lobby, server_cards(self.db))
        self.assert_page_shows_server()

    def test_a_schedule_changed_elsewhere_is_not_overwritten_and_the_painting_is_kept(self):
        self.open()
        self.brush('Continuous')
        for hour, then in ((18, 'Save mine over it'), (20, 'Reload')):
            self.cell('7', 6, hour * 4).click()
            self.cell('7', 6, hour * 4).send_keys(Keys.SPACE)
            mine = self.page_cells()['7']
            host(self.db, 'request', 'UpdateSchedule',
                 '{"TimeCardID": "7", "ScheduleName": "Office", "camRecGroupList": [],'
                 ' "timeframes": "{\\"Rectangles\\":[{\\"Bottom\\":%d,\\"Left\\":0,\\"RecordingMode\\":'
                 '\\"Event\\",\\"Right\\":1,\\"Top\\":6,\\"triggerEvents\\":{\\"motion\\":true}}]}"}' % hour)
            theirs = server_cards(self.db)['7']

            self.card('7').find_element(By.CLASS_NAME, 'save').click()
            self.assertIn('“Office” was changed elsewhere after this page read it', self.wait_alert())
            self.assertEqual(server_cards(self.db)['7'], theirs)
            self.assertEqual(self.page_cells()['7'], mine)
            self.assertIn('Unsaved changes', self.card('7').text)
            self.screenshot('wide-changed-elsewhere')

            self.driver.find_element(By.XPATH, f'//div[@id="alert"]//button[text()="{then}"]').click()
            if then == 'Reload':
                WebDriverWait(self.driver, WAIT).until(lambda d: self.page_cells()['7'] == theirs['cells'])
            else:
                self.wait_status('^Saved “Office”')
                self.assertEqual(server_cards(self.db)['7']['cells'], mine)
            self.assertNotIn('Unsaved changes', self.card('7').text)

    def test_a_wrong_token_and_a_server_gone_are_said_plainly(self):
        self.allowed_console = [r'api/v1/request - Failed to load resource: .* 401',
                                r'api/v1/request - Failed to load resource: net::ERR_CONNECTION_REFUSED']
        self.driver.get('about:blank')
        self.driver.get(self.url.split('#')[0] + '#token=wrong')
        self.assertEqual(self.wait_alert(), TOKEN_MESSAGE)
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, '.card'), [])

        process, url = serve(self.db)
        try:
            self.open(url)
        finally:
            stop(process)
        self.driver.find_element(By.ID, 'reload').click()
        self.assertIn('plugin-host is not answering', self.wait_alert())
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, '.card')), len(server_cards(self.db)))


if __name__ == '__main__':
    PLUGIN_HOST, SCREENSHOTS = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
