#!/usr/bin/env python3
"""Writes SIZE bytes of DOS-era Russian text in code page 866 to standard output.

Reports as they were kept on DOS: paragraphs of prose with CR LF line ends, and now and then a
box-drawn table. The text is random but repeatable (a fixed seed), so every run and every
machine times the same bytes, and it does not repeat, so no branch predictor learns it.
"""
import random
import sys

WORDS = """
в на и не что по с к за из о от для до при как так это все он она они мы вы
склад отчёт товар партия поставка бумага лента дискета принтер машина вагон
квартал месяц год день неделя работа учёт прием отпуск отгрузка остаток смета
план заказ договор счёт накладная акт кладовщик директор бухгалтер отдел цех
было будет есть нет можно нужно прошу сообщаю направляю прилагается выполнено
получено отправлено списано оприходовано проверено согласовано утверждено
новый старый первый второй третий последний полный годовой плановый срочный
большой малый хороший ремонт крыша ворота замок пролет свет вода тепло объем
рубль копейка тонна штука пачка ящик метр литр цена сумма итого всего сверх
""".split()
CELLS = ["Бумага писчая", "Ленты", "Дискеты 5,25\"", "Картон", "Клей", "Папки",
         "Скрепки", "Тетради", "Чернила", "Карандаши", "Журналы учёта"]
STYLES = [  # corners, horizontal, vertical, junctions: ┬ ┼ ┴ ├ ┤
    ("┌┐└┘", "─", "│", "┬┼┴├┤"),
    ("╔╗╚╝", "═", "║", "╤┼╧╟╢"),
    ("╒╕╘╛", "═", "│", "╤┼╧├┤"),
]


def sentence(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randint(4, 14))]
    if rng.random() < 0.3:
        words.insert(rng.randrange(len(words)), str(rng.randint(2, 9999)))
    text = " ".join(words)
    return text[0].upper() + text[1:] + rng.choice([".", ".", ".", ";", ":", "!"])


def paragraph(rng):
    lines, line = [], ""
    for word in " ".join(sentence(rng) for _ in range(rng.randint(2, 6))).split():
        if len(line) + len(word) + 1 > 72:
            lines.append(line)
            line = word
        else:
            line = f"{line} {word}" if line else word
    lines.append(line)
    return "\r\n".join(lines) + "\r\n\r\n"


def table(rng):
    (top_left, top_right, bottom_left, bottom_right), across, down, joins = rng.choice(STYLES)
    top_join, cross, bottom_join, left_join, right_join = joins
    widths = [4, 22, 9, 12]
    rule = lambda left, join, right, line: left + join.join(line * w for w in widths) + right
    rows = [rule(top_left, top_join, top_right, across),
            down + "│".join(f" {h:<{w - 1}}" for h, w in zip(["№", "Наименование", "Кол-во", "Цена, р."], widths)) + down,
            rule(left_join, cross, right_join, "─")]
    for number in range(1, rng.randint(3, 12)):
        cells = [str(number), rng.choice(CELLS), str(rng.randint(1, 999)), f"{rng.randint(1, 99999):,}".replace(",", " ")]
        rows.append(down + "│".join(f" {c:<{w - 1}}" for c, w in zip(cells, widths)) + down)
    rows.append(rule(bottom_left, bottom_join, bottom_right, across))
    return "\r\n".join(rows) + "\r\n\r\n"


def main():
    size = int(sys.argv[1])
    rng = random.Random(866)
    out = sys.stdout.buffer
    written = 0
    while written < size:
        piece = (table(rng) if rng.random() < 0.15 else paragraph(rng)).encode("cp866")
        piece = piece[: size - written]
        out.write(piece)
        written += len(piece)


if __name__ == "__main__":
    main()
