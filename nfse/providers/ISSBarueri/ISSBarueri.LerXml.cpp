/*
 * Fills one NFSe from a text that is either XML or a positional file. LerXml picks the path with
 * IsXML: XML is normalised, parsed and walked by LerXmlNfse, while other text goes line by line
 * through LerArquivo, which chooses a record method by the first character of the line. The record
 * methods share NFSe and FQuebra, so LerXml sets FQuebra and clears NFSe before calling them.
 * Record order matters too, because a record 4 writes into an item that a record 3 has created.
 * Since one reading fills one NFSe, NotasDoTexto cuts a file of several invoices into texts of one
 * invoice each.
 */
#include "ISSBarueri.LerXml.hpp"

#include <cmath>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Marks the remittance identification in record 1: what follows it on that line is the
// identification, so it is found by search and not by position.
constexpr std::string_view kPMB002 = "PMB002";

// A number of the file divided by 100 (ADefault when the text is no number).
double Centavos(const std::string& ATexto, double ADefault = 0) {
  // The digits stay an integer until the one division: "000000000012345" becomes 12345 and then
  // 123.45.
  int64_t v = 0;
  // Campo trims, so a field of blanks arrives here empty and gives the default instead of an
  // error. Digits too many for 64 bits end the same way at the next test.
  if (ATexto.empty() || !StrIsNumber(ATexto)) return ADefault;
  if (!TryStrToInt64(ATexto, v)) return ADefault;
  return static_cast<double>(v) / 100.0;
}

// The first child of ANode named ANome, else the one named AAlternativo.
const TVexaXmlNode* Um(const TVexaXmlNode* ANode, std::string_view ANome, std::string_view AAlternativo) {
  return FilhoOu(ANode, ANome, AAlternativo);
}

// The value of code ACodigo of the "other values" records (01 IRRF, 02 PIS, 03 COFINS,
// 04 CSLL) and its retention flag; null for any other code.
struct TOutroValor {
  // Both pointers lead into the TValores given to OutroValor and last no longer than it. They are
  // set or null together, so testing Valor is enough.
  double* Valor;
  TnfseSimNao* Retido;
};
// Handing out the places and not the amounts lets the RPS file's record 3 set value and flag,
// while the return file's record 4 sets the value alone. The code is compared as text, so "1" does
// not match "01".
TOutroValor OutroValor(TValores& v, std::string_view ACodigo) {
  if (ACodigo == "01") return {&v.ValorIr, &v.RetidoIr};
  if (ACodigo == "02") return {&v.ValorPis, &v.RetidoPis};
  if (ACodigo == "03") return {&v.ValorCofins, &v.RetidoCofins};
  if (ACodigo == "04") return {&v.ValorCsll, &v.RetidoCsll};
  return {nullptr, nullptr};
}

// With AComComplemento false the Complemento already in e is left as it stands, not emptied.
void LerEndereco(const TVexaXmlNode* ANode, TEndereco& e, bool AComComplemento) {
  e.Endereco = LerStr(ANode, "Endereco");
  e.Numero = LerStr(ANode, "NumeroEndereco");
  if (AComComplemento) e.Complemento = LerStr(ANode, "ComplementoEndereco");
  e.Bairro = LerStr(ANode, "Bairro");
  e.CEP = LerStr(ANode, "Cep");
  e.UF = LerStr(ANode, "Uf");
  e.xMunicipio = LerStr(ANode, "Cidade");
}

}  // namespace

// The marks are looked for anywhere in the text, so an XML declaration or outer elements ahead of
// them do no harm.
bool TNFSeR_ISSBarueri::IsXML(std::string_view ATexto) {
  if (ATexto.find("<ConsultarNfeServPrestadoResposta") != std::string_view::npos) return true;
  // "<CompNfe>", or with the namespace declarations a document kept as received carries.
  for (size_t p = ATexto.find("<CompNfe"); p != std::string_view::npos; p = ATexto.find("<CompNfe", p + 1)) {
    // "<CompNfe" has 8 characters, so f is the one right after the name. It must end the name: in
    // "<CompNfeServPrestado>" it is 'S', and the search goes on to the next occurrence.
    const size_t f = p + 8;
    if (f < ATexto.size() && (ATexto[f] == '>' || ATexto[f] == ' ' || ATexto[f] == '\t' || ATexto[f] == '\r' ||
                              ATexto[f] == '\n'))
      return true;
  }
  return false;
}

// The text is not looked at here. Whether a positional file is an RPS is found out in LerArquivo,
// which then changes tpXML to txmlRPS.
bool TNFSeR_ISSBarueri::TipodeXMLLeitura(const std::string&) { return true; }

// One pass over the lines. Lines "1", "2a", "3", "2b" give two texts: "1", "2a", "3" and "1",
// "2b".
std::vector<std::string> TNFSeR_ISSBarueri::NotasDoTexto(const std::string& ATexto) const {
  if (IsXML(ATexto)) return {ATexto};
  std::vector<std::string> r;
  // A view into ATexto, which outlives it. It grows until the first record 2 and is then fixed, as
  // r is no longer empty.
  std::string_view cabecalho;
  // inicio stands at the start of a line and fim lies past its '\n' or at the end of the text.
  // Each turn therefore takes at least one character, which front() below needs.
  for (size_t inicio = 0; inicio < ATexto.size();) {
    size_t fim = ATexto.find('\n', inicio);
    fim = fim == std::string::npos ? ATexto.size() : fim + 1;
    // Each line is taken with its own line end, so an invoice's text is the file's.
    const std::string_view linha = std::string_view(ATexto).substr(inicio, fim - inicio);
    // A record 2 opens a new invoice with a copy of the header. Before the first one, a line
    // widens the header from offset 0; after it, a line joins the latest invoice.
    if (linha.front() == '2')
      r.emplace_back(cabecalho).append(linha);
    else if (r.empty())
      cabecalho = std::string_view(ATexto).substr(0, fim);
    else
      r.back().append(linha);
    inicio = fim;
  }
  return r;
}

// Serves record 2 of the return file, which marks retention with a letter. LerXmlNfse calls the
// provider's conversion of the same name, as the XML gives a number.
TnfseSituacaoTributaria TNFSeR_ISSBarueri::StrToSituacaoTributaria(std::string_view s) {
  return s == "S" ? stRetencao : stNormal;
}

TStatusNFSe TNFSeR_ISSBarueri::StrToStatusNFSe(std::string_view s) { return s == "C" ? snCancelado : snNormal; }

// Counts characters, not UTF-8 bytes: "São" fills three positions though it takes four bytes.
// Campo(l, 7, 6) takes the indexes 6 to 11, and a line that ends within the field gives the part
// that is there.
std::string TNFSeR_ISSBarueri::Campo(const std::u32string& ALinha, int APos, int ALargura) {
  const size_t inicio = static_cast<size_t>(APos - 1);
  // substr throws when the start lies beyond the end, so a short line has to leave here with an
  // empty field. An APos of 0 wraps to a huge index and leaves here too.
  if (inicio >= ALinha.size()) return {};
  return Trim(CodePointsToUtf8(std::u32string_view(ALinha).substr(inicio, static_cast<size_t>(ALargura))));
}

// "20240315" is cut into 2024, 3 and 15. An empty text fails the length test and raises, so
// callers with an optional date test for empty first.
TDateTime TNFSeR_ISSBarueri::DataAAAAMMDD(std::string_view ATexto) {
  int ano = 0, mes = 0, dia = 0;
  if (ATexto.size() != 8 || !StrIsNumber(ATexto) || !TryStrToInt(ATexto.substr(0, 4), ano) ||
      !TryStrToInt(ATexto.substr(4, 2), mes) || !TryStrToInt(ATexto.substr(6, 2), dia))
    throw EConvertError("\"" + std::string(ATexto) + "\" não é uma data AAAAMMDD válida");
  // The tests above check the shape only; a month of 13 gets past them and is left to EncodeDate.
  return EncodeDate(ano, mes, dia);
}

bool TNFSeR_ISSBarueri::LerXml() {
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_ISSBarueri.LerXml: NFSe ou provedor não informado");
  // Has to be set before any reading: the record methods and LerXmlNfse use it to turn the break
  // text of descriptions back into line breaks.
  FQuebra = FPAOwner()->GetConfigGeral().QuebradeLinha;
  if (Arquivo.empty()) throw Exception("Arquivo XML não carregado.");
  LerParamsTabIni(true);
  // The readers append items and instalments with New and leave fields without a source untouched,
  // so they need an emptied NFSe to start from.
  NFSe->Clear();
  tpXML = txmlNFSe;
  NFSe->tpXML = txmlNFSe;
  if (!IsXML(Arquivo)) {
    // Positions count on the text as received: no normalisation may shift them.
    LerArquivo();
    return true;
  }
  Arquivo = NormatizarXml(Arquivo);
  // raiz and nfse are nodes obtained through lido, so it must stay in scope until LerXmlNfse has
  // returned. It is built after Arquivo has been normalised.
  const TDocumentoLido lido(*this);
  const TVexaXmlNode* raiz = lido.Raiz();
  const TVexaXmlNode* nfse = nullptr;
  // The view page nests the invoice under ListaNfeServPrestado. Without that list the root is
  // taken as the CompNfe itself, with the data in Nfe/InfNFe.
  if (const TVexaXmlNode* lista = Filho(raiz, "ListaNfeServPrestado"))
    nfse = Filho(Filho(Filho(lista, "CompNfeServPrestado"), "NfeServPrestado"), "InfNfeServPrestado");
  else
    nfse = Filho(Filho(raiz, "Nfe"), "InfNFe");
  LerXmlNfse(nfse);
  return true;
}

// envio turns true at the first record 2 typed "RPS" and stays so, which changes the meaning of
// the later records: record 3 is a retention in a sent file and a service item in a return file.
void TNFSeR_ISSBarueri::LerArquivo() {
  // The file we send (its record 2 typed "RPS", its record 3 the retentions), or the
  // service's return file.
  bool envio = false;
  // Record 1 comes before the record 2 that tells the kind of file, so its identification is kept
  // until then.
  std::string remessa;
  for (const std::string& texto : SplitLines(Arquivo)) {
    // linha[0] below needs at least one character.
    if (texto.empty()) continue;
    const std::u32string linha = Utf8ToCodePoints(texto);
    // Campo trims the padding, so "RPS  " compares equal. In a return file the same five positions
    // hold the series of the NFS-e.
    if (linha[0] == U'2' && Campo(linha, 2, 5) == "RPS") {
      envio = true;
      tpXML = txmlRPS;
      NFSe->tpXML = txmlRPS;
      // The remittance identification of our own file's header, as the invoice gave it.
      NFSe->IdentificacaoRemessa = RemoveZerosEsquerda(remessa);
    }
    if (envio) {
      if (linha[0] == U'2') LerRegistroTipo2Rps(linha);
      if (linha[0] == U'3') LerRegistroTipo3Rps(linha);
      continue;
    }
    switch (linha[0]) {
      case U'1': {
        // "PMB00200000012345" leaves "00000012345". The search runs on the bytes of texto, so p
        // must not be used as a position in linha.
        const size_t p = texto.find(kPMB002);
        if (p != std::string::npos) {
          remessa = Trim(FastStringReplace(texto.substr(p), kPMB002, "", rfReplaceAll));
          // Provisional: both readers of record 2 overwrite it with the RPS number of their own
          // record.
          NFSe->IdentificacaoRps.Numero = remessa;
        }
        NFSe->Prestador.IdentificacaoPrestador.InscricaoMunicipal = Campo(linha, 2, 7);
        break;
      }
      case U'2': LerRegistroTipo2(linha); break;
      case U'3': LerRegistroTipo3(linha); break;
      case U'4': LerRegistroTipo4(linha); break;
      default: break;
    }
  }
}

// The fields up to the cancellation date follow one another without gaps (7 + 6 = 13, 13 + 8 = 21,
// 21 + 6 = 27), so a changed width moves the starts after it. Positions 76 to 93 are not read.
void TNFSeR_ISSBarueri::LerRegistroTipo2(const std::u32string& l) {
  TNFSe& f = *NFSe;
  bool ok = false;
  f.Numero = Campo(l, 7, 6);
  f.DataEmissao = DataAAAAMMDD(Campo(l, 13, 8));
  const std::string hora = Campo(l, 21, 6);
  if (!hora.empty()) {
    int h = -1, m = -1, s = -1;
    // A time needs all six digits: "093000" is 9:30, while "93000" raises. An empty field leaves
    // the date without a time.
    if (hora.size() != 6 || !TryStrToInt(hora.substr(0, 2), h) || !TryStrToInt(hora.substr(2, 2), m) ||
        !TryStrToInt(hora.substr(4, 2), s))
      throw EConvertError("\"" + hora + "\" não é uma hora HHMMSS válida");
    f.DataEmissao += EncodeTime(h, m, s);
  }
  f.CodigoVerificacao = Campo(l, 27, 24);
  f.IdentificacaoRps.Serie = Campo(l, 51, 4);
  f.IdentificacaoRps.Numero = Campo(l, 55, 10);
  f.TipoTributacaoRPS = FPAOwner()->StrToTipoTributacaoRPS(ok, Campo(l, 65, 1));
  f.Servico.Valores.IssRetido = StrToSituacaoTributaria(Campo(l, 66, 1));
  f.SituacaoNfse = StrToStatusNFSe(Campo(l, 67, 1));
  const std::string cancelamento = Campo(l, 68, 8);
  // The cancellation date alone decides Sucesso; SituacaoNfse comes from the flag in position 67.
  if (!cancelamento.empty()) {
    f.NfseCancelamento.Sucesso = true;
    f.NfseCancelamento.DataHora = DataAAAAMMDD(cancelamento);
  }
  TDadosTomador& t = f.Tomador;
  t.IdentificacaoTomador.CpfCnpj = Campo(l, 94, 14);
  t.RazaoSocial = Campo(l, 108, 100);
  t.Endereco.Endereco = Campo(l, 208, 100);
  t.Endereco.Numero = Campo(l, 308, 9);
  t.Endereco.Complemento = Campo(l, 317, 20);
  t.Endereco.Bairro = Campo(l, 337, 40);
  t.Endereco.xMunicipio = Campo(l, 377, 40);
  t.Endereco.UF = Campo(l, 417, 2);
  t.Endereco.CEP = Campo(l, 419, 8);
  t.Endereco.xPais = Campo(l, 427, 50);
  t.Contato.Email = Campo(l, 477, 152);
  f.Servico.Discriminacao = RestaurarQuebras(Campo(l, 629, 1000), FQuebra);
}

void TNFSeR_ISSBarueri::LerRegistroTipo2Rps(const std::u32string& l) {
  TNFSe& f = *NFSe;
  f.IdentificacaoRps.Serie = Campo(l, 7, 4);
  const std::string numero = Campo(l, 16, 10);
  // "0000000123" becomes "123", and a number of nothing but zeros becomes empty.
  const size_t digito = numero.find_first_not_of('0');
  f.IdentificacaoRps.Numero = digito == std::string::npos ? std::string() : numero.substr(digito);
  f.DataEmissaoRps = DataAAAAMMDD(Campo(l, 26, 8));
  f.StatusRps = Campo(l, 40, 1) == "C" ? srCancelado : srNormal;
  // Positions 41 to 242 name the NFS-e to cancel and the reason, and are read for a cancelled RPS
  // only.
  if (f.StatusRps == srCancelado) {
    f.CodigoCancelamento = Campo(l, 41, 2);
    f.Numero = Campo(l, 43, 7);
    f.SeriePrestacao = Campo(l, 50, 5);
    const std::string emissao = Campo(l, 55, 8);
    if (!emissao.empty()) f.DataEmissao = DataAAAAMMDD(emissao);
    f.MotivoCancelamento = Campo(l, 63, 180);
  }
  // Street, number, complement, district, city, state and postal code from APos on.
  auto endereco = [&l](int APos, TEndereco& e) {
    // The block is 204 characters long. From 254 it ends at 457, just before the quantity at 458;
    // from 579 it ends at 782, just before the e-mail at 783.
    e.Endereco = Campo(l, APos, 75);
    e.Numero = Campo(l, APos + 75, 9);
    e.Complemento = Campo(l, APos + 84, 30);
    e.Bairro = Campo(l, APos + 114, 40);
    e.xMunicipio = Campo(l, APos + 154, 40);
    e.UF = Campo(l, APos + 194, 2);
    e.CEP = Campo(l, APos + 196, 8);
  };
  TDadosServico& s = f.Servico;
  s.CodigoTributacaoMunicipio = Campo(l, 243, 9);
  s.LocalPrestacao = Campo(l, 252, 1) == "2" ? lpForaMunicipio : lpMunicipio;
  s.PrestadoEmViasPublicas = Campo(l, 253, 1) == "1";
  endereco(254, s.Endereco);
  // The service's total is its quantity times its value. Ours state the whole value once;
  // a file of several units keeps them as one item, and its total as the service's.
  const double valor = Centavos(Campo(l, 464, 15));
  const std::string quantidade = Campo(l, 458, 6);
  int64_t unidades = 1;
  // A blank, malformed or zero quantity counts as one unit, so the value is then taken as the
  // total.
  if (quantidade.empty() || !StrIsNumber(quantidade) || !TryStrToInt64(quantidade, unidades) || unidades < 1)
    unidades = 1;
  // The product is formed in whole cents: 3 units of 10.10 give 1010 * 3 = 3030, then 30.30, with
  // no binary fraction multiplied.
  s.Valores.ValorServicos =
      unidades > 1 ? static_cast<double>(std::llround(valor * 100.0) * unidades) / 100.0 : valor;
  TDadosTomador& t = f.Tomador;
  t.Endereco.CodigoPais = StrToIntDef(Campo(l, 500, 3), 0);
  t.IdentificacaoTomador.CpfCnpj = Campo(l, 505, 14);
  t.RazaoSocial = Campo(l, 519, 60);
  endereco(579, t.Endereco);
  t.Contato.Email = Campo(l, 783, 152);
  s.Discriminacao = RestaurarQuebras(Campo(l, 971, 1000), FQuebra);
  if (unidades > 1) {
    TItemServicoCollectionItem& item = *s.ItemServico.New();
    item.Descricao = s.Discriminacao;
    item.Quantidade = static_cast<double>(unidades);
    item.ValorUnitario = valor;
    item.ValorTotal = s.Valores.ValorServicos;
  }
}

void TNFSeR_ISSBarueri::LerRegistroTipo3Rps(const std::u32string& l) {
  const TOutroValor o = OutroValor(NFSe->Servico.Valores, Campo(l, 2, 2));
  // A code outside 01 to 04 is passed over. For the four, the record's presence sets the flag to
  // snSim, whatever the amount.
  if (!o.Valor) return;
  *o.Valor = Centavos(Campo(l, 4, 15));
  *o.Retido = snSim;
}

// Appends one item per record, but the description, code and rate of the service are overwritten,
// so they end up as those of the last record 3.
void TNFSeR_ISSBarueri::LerRegistroTipo3(const std::u32string& l) {
  TDadosServico& s = NFSe->Servico;
  TItemServicoCollectionItem& item = *s.ItemServico.New();
  const std::string quantidade = Campo(l, 2, 6);
  int64_t q = 0;
  // A blank or malformed quantity becomes 1, whereas "000000" stays 0 and makes the total 0.
  item.Quantidade = (!quantidade.empty() && StrIsNumber(quantidade) && TryStrToInt64(quantidade, q)) ? q : 1;
  const std::string descricao = Campo(l, 8, 60);
  item.Descricao = RestaurarQuebras(descricao, FQuebra);
  s.Descricao = descricao;
  item.CodServ = Campo(l, 68, 9);
  s.CodigoMunicipio = item.CodServ;
  item.ValorUnitario = Centavos(Campo(l, 77, 15));
  // Two decimals are implied: "0500" is a rate of 5.00.
  item.Aliquota = Centavos(Campo(l, 92, 4));
  s.Valores.Aliquota = item.Aliquota;
  item.ValorTotal = item.Quantidade * item.ValorUnitario;
}

void TNFSeR_ISSBarueri::LerRegistroTipo4(const std::u32string& l) {
  TDadosServico& s = NFSe->Servico;
  TValores& v = s.Valores;
  const std::string codigo = Campo(l, 2, 2);
  const double valor = Centavos(Campo(l, 4, 15));
  // Amounts go to the first item, however many record 3 lines came before.
  TItemServicoCollectionItem* item = s.ItemServico.Count() > 0 ? s.ItemServico.Items(0) : nullptr;
  if (const TOutroValor o = OutroValor(v, codigo); o.Valor) *o.Valor = valor;
  if (!item) return;
  if (codigo == "01")
    item->ValorIRRF = valor;
  else if (codigo == "02")
    item->ValorPIS = valor;
  else if (codigo == "03")
    item->ValorCOFINS = valor;
  else if (codigo == "04")
    item->ValorCSLL = valor;
  else
    item->ValorTotal = valor;
}

// Order matters inside: the ValoresNfe block replaces figures read from the service and uses
// ValorServicos, so it has to come after them.
void TNFSeR_ISSBarueri::LerXmlNfse(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  bool ok = false;
  f.SituacaoNfse = snNormal;
  f.Numero = LerStr(ANode, "NumeroNfe");
  f.SeriePrestacao = LerStr(ANode, "SerieNfe");
  f.CodigoVerificacao = LerStr(ANode, "CodigoVerificacao");
  f.DataEmissao = LerData(ANode, "DataEmissao", tcDatHor);

  if (const TVexaXmlNode* p = Filho(ANode, "PrestadorServico")) {
    f.Prestador.RazaoSocial = LerStr(p, "RazaoSocial");
    const TVexaXmlNode* id = Filho(p, "IdentificacaoPrestador");
    f.Prestador.IdentificacaoPrestador.InscricaoMunicipal = LerStr(id, "InscricaoMunicipal");
    if (const TVexaXmlNode* doc = Filho(id, "CpfCnpj")) f.Prestador.IdentificacaoPrestador.CpfCnpj = LerStr(doc, "Cnpj");
    LerEndereco(Filho(p, "Endereco"), f.Prestador.Endereco, false);
  }

  // The two XML forms name the declaration differently; what follows works on whichever is found.
  const TVexaXmlNode* declaracao = Filho(ANode, "DeclaracaoServicoPrestado")
                                       ? Filho(Filho(ANode, "DeclaracaoServicoPrestado"), "InfDeclaracaoServicoPrestado")
                                       : Filho(Filho(ANode, "DeclaracaoPrestacaoServico"), "InfDeclaracaoPrestacaoServico");
  f.Competencia = LerData(declaracao, "Competencia", tcDatHor);
  if (const TVexaXmlNode* rps = Filho(declaracao, "Rps")) {
    f.DataEmissaoRps = LerData(rps, "DataEmissao", tcDatHor);
    f.IdentificacaoRps.Tipo = trRPS;
    const TVexaXmlNode* id = Filho(rps, "IdentificacaoRps");
    f.IdentificacaoRps.Numero = Trim(LerStr(id, "Numero"));
    f.IdentificacaoRps.Serie = Trim(LerStr(id, "Serie"));
  }

  const TVexaXmlNode* servico = Um(declaracao, "ServicoPrestado", "Servico");
  TDadosServico& s = f.Servico;
  TValores& v = s.Valores;
  s.CodigoMunicipio = LerStr(servico, "CodigoServico");
  s.Descricao = RestaurarQuebras(LerStr(servico, "DescricaoServico"), FQuebra);
  s.Discriminacao = RestaurarQuebras(LerStr(servico, "Discriminacao"), FQuebra);
  f.InformacoesComplementares = LerStr(servico, "ObservacaoLocalTributado");
  // Going through an integer drops leading zeros, so "01" reaches the provider's conversion as
  // "1".
  v.IssRetido = FPAOwner()->StrToSituacaoTributaria(ok, std::to_string(LerInt(servico, "IssRetido")));
  const TVexaXmlNode* valores = Filho(servico, "ValoresServicoPrestado");
  // One form puts the amounts in a block of their own, the other directly under the service.
  if (!valores) valores = servico;
  v.ValorIss = LerDec(valores, "ValorIss");
  v.Aliquota = LerDec(valores, "Aliquota");
  v.ValorServicos = LerDec(valores, "ValorServicos");
  v.ValorPis = LerDec(valores, "ValorPis");
  v.ValorCofins = LerDec(valores, "ValorCofins");
  v.ValorIr = LerDec(valores, "ValorIr");
  v.ValorCsll = LerDec(valores, "ValorCsll");
  v.ValorTotalTributos = LerDec(valores, "ValTotTributos");
  // ValorInss is not read from this XML and adds whatever Clear left in it. The other four must
  // have been read by now.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  if (const TVexaXmlNode* fatura = Filho(servico, "Fatura")) {
    f.FormaPagamento = StrToIntDef(LerStr(fatura, "FormaPagamentoFatura"), 0);
    TParcelasCollectionItem& parcela = *f.CondicaoPagamento.Parcelas.New();
    parcela.Parcela = LerStr(fatura, "NumeroFatura");
    parcela.Valor = LerDec(fatura, "ValorFatura");
  }

  if (const TVexaXmlNode* t = Filho(declaracao, "TomadorServico")) {
    f.Tomador.RazaoSocial = LerStr(t, "RazaoSocial");
    const TVexaXmlNode* id = Filho(t, "IdentificacaoTomador");
    f.Tomador.IdentificacaoTomador.InscricaoMunicipal = LerStr(id, "InscricaoMunicipal");
    const TVexaXmlNode* doc = Filho(id, "CpfCnpj");
    const std::string cnpj = LerStr(doc, "Cnpj");
    // The taker may be a company or a person, so Cpf is used when Cnpj is empty.
    f.Tomador.IdentificacaoTomador.CpfCnpj = cnpj.empty() ? LerStr(doc, "Cpf") : cnpj;
    f.Tomador.Contato.Email = LerStr(Filho(t, "Contato"), "Email");
    LerEndereco(Filho(t, "Endereco"), f.Tomador.Endereco, true);
  }
  f.RegimeEspecialTributacao =
      FPAOwner()->StrToRegimeEspecialTributacao(ok, LerStr(declaracao, "RegimeEspecialTributacao"));

  if (const TVexaXmlNode* vn = Filho(ANode, "ValoresNfe")) {
    v.BaseCalculo = LerDec(vn, "BaseCalculo");
    v.Aliquota = LerDec(vn, "Aliquota");
    v.ValorIss = LerDec(vn, "ValorIss");
    v.ValorLiquidoNfse = LerDec(vn, "ValorLiquidoNfe");
    v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  }

  if (const TVexaXmlNode* c = Filho(ANode, "CancelamentoNFe")) {
    f.NfseCancelamento.Sucesso = false;
    // A cancellation block without a date does not cancel: the invoice keeps the snNormal set at
    // the top.
    if (!LerStr(c, "DataCancelamento").empty()) {
      f.NfseCancelamento.Sucesso = true;
      f.NfseCancelamento.DataHora = LerData(c, "DataCancelamento", tcDatHor);
      f.MotivoCancelamento = LerStr(c, "MotivoCancelamento");
      f.SituacaoNfse = snCancelado;
    }
  }
  LerCampoLink();
}

}  // namespace vexa
