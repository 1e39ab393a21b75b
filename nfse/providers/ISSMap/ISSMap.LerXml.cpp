/*
 * Reads three kinds of document into the invoice: the service's note, a plain RPS with upper-case
 * element names, and the enciphered "rps" this family writes. LerXml tells them apart, records the
 * type and passes the root to one routine for each kind. The two plain routines copy elements
 * straight into the fields, and the note's also works out the totals. The enciphered one mirrors
 * the writer: it passes each field through TCifraISSMap under ChaveAutoriz and reports what it
 * cannot read in ListaDeAlertas without stopping.
 */
#include "ISSMap.LerXml.hpp"

#include "ISSMap.GravarXml.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Dates and times of the service's documents.
constexpr std::string_view kDataHora = "DD/MM/YYYY hh:nn:ss";

// Tells a real date or time from a blank or a text of separators alone, such as "/  /", which
// counts as not given.
bool TemDigito(const std::string& s) {
  for (char c : s)
    if (c >= '0' && c <= '9') return true;
  return false;
}

// Two parts of one text (a date and its time, a street type and its name) with a blank
// between them when both are given.
std::string Juntar(const TVexaXmlNode* ANode, std::string_view A, std::string_view B) {
  // Trim removes the joining blank when one part is empty. Two empty parts give an empty text,
  // which LerXmlNfse tests before it touches DataEmissao.
  return Trim(LerStr(ANode, A) + " " + LerStr(ANode, B));
}

}  // namespace

// The base runs first, so "rps" is added to the names it leaves in ElementosNota.
void TNFSeR_ISSMap::Configuracao() {
  TNFSeRClass::Configuracao();
  ElementosNota.push_back("rps");
}

bool TNFSeR_ISSMap::LerXml() {
  PrepararLeitura("TNFSeR_ISSMap");
  TDocumentoLido doc(*this);
  // The RPS this family writes (its fields enciphered, "numeroRPS" always among them);
  // its Base64 texts may hold "NOTA" by chance.
  const bool cifrado = doc.Raiz() && doc.Raiz()->LocalName() == "rps" && Filho(doc.Raiz(), "numeroRPS");
  // The enciphered test takes precedence, so that document is typed as an RPS whatever its text
  // holds. For the others the upper-case "NOTA" is sought in the whole text and not among the
  // nodes.
  tpXML = !cifrado && Arquivo.find("NOTA") != std::string::npos ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  if (cifrado)
    LerXmlRpsCifrado(doc.Raiz());
  else if (tpXML == txmlNFSe)
    LerXmlNfse(doc.Raiz());
  else
    LerXmlRps(doc.Raiz());
  return true;
}

// The note has no single cancelled flag read here: a date, a reason or a justification is each
// enough to mark it cancelled. With none of them SituacaoNfse keeps its value.
void TNFSeR_ISSMap::LerInformacoesCancelamento(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  const std::string data = LerStr(ANode, "DATACANCEL"), hora = LerStr(ANode, "HORACANCEL");
  // Both parts must hold a digit, or DataHora is left as it was. A pair with digits that still
  // does not parse sets it to 0, and the reason or justification can then mark the cancellation
  // alone.
  if (TemDigito(data) && TemDigito(hora))
    f.NfseCancelamento.DataHora = StringToDateTimeDef(data + " " + hora, 0, kDataHora);
  f.MotivoCancelamento = LerStr(ANode, "MOTIVOCANCEL");
  f.JustificativaCancelamento = LerStr(ANode, "JUSTCANCEL");
  f.NfseCancelamento.Sucesso = f.NfseCancelamento.DataHora > 0 || !Trim(f.MotivoCancelamento).empty() ||
                               !Trim(f.JustificativaCancelamento).empty();
  if (f.NfseCancelamento.Sucesso) f.SituacaoNfse = snCancelado;
}

void TNFSeR_ISSMap::LerXmlNfse(const TVexaXmlNode* ARaiz) {
  const TVexaXmlNode* n = Filho(ARaiz, "NOTA");
  // Without a "NOTA" child the root itself is read as the note.
  if (!n) n = ARaiz;
  TNFSe& f = *NFSe;
  LerInformacoesCancelamento(n);

  f.Link = LerLink(n, "LINK");
  f.NumeroLote = LerStr(n, "LOTE");
  f.Numero = LerStr(n, "COD");
  f.Situacao = LerInt(n, "SITCOD");
  f.InfID.ID = f.Numero;
  // The RPS number comes from "SEQUENCIA"; the element called "RPS" goes into CodigoVerificacao.
  f.IdentificacaoRps.Numero = LerStr(n, "SEQUENCIA");
  f.CodigoVerificacao = LerStr(n, "RPS");

  // Month and year become the first day of that month: 3 and 2024 give 01/03/2024. A zero part, or
  // a month such as 13 that TryEncodeDate rejects, leaves Competencia unchanged.
  const int mes = LerInt(n, "MESCOMP"), ano = LerInt(n, "ANOCOMP");
  TDateTime competencia = 0;
  if (mes > 0 && ano > 0 && TryEncodeDate(ano, mes, 1, competencia)) f.Competencia = competencia;

  const std::string emissao = Juntar(n, "DATA", "HORA");
  // The current value is also the default, so a date that does not parse leaves DataEmissao as it
  // was. LerXmlRps uses 0 instead.
  if (!emissao.empty()) f.DataEmissao = StringToDateTimeDef(emissao, f.DataEmissao, kDataHora);

  // Anything but "S", an empty text included, is read as not opting.
  f.OptanteSimplesNacional = LerStr(n, "PRESTSUPERSIMP") == "S" ? snSim : snNao;
  f.OutrasInformacoes = RestaurarQuebras(LerStr(n, "OBSSERVICO"));

  TDadosServico& s = f.Servico;
  s.ItemListaServico = LerStr(n, "ATIVCOD");
  s.xItemListaServico = LerStr(n, "ATIVDESC");
  // The municipality code read for the taker's address also fills the service's municipality, as
  // text, and the place of incidence, as a number.
  s.CodigoMunicipio = LerStr(n, "TOMMUNICIPIOCOD");
  s.MunicipioIncidencia = LerInt(n, "TOMMUNICIPIOCOD");

  TValores& v = s.Valores;
  const std::string retido = LerStr(n, "RETIDO");
  // Any text other than "N" or "S" leaves IssRetido unchanged, whereas LerXmlRps turns it into
  // stNormal.
  if (retido == "N") v.IssRetido = stNormal;
  if (retido == "S") v.IssRetido = stRetencao;

  v.BaseCalculo = LerDec(n, "BASECALC");
  v.ValorServicos = LerDec(n, "VALORTOTALSERVICOS");
  v.ValorIss = LerDec(n, "IMPOSTO");
  v.ValorDeducoes = LerDec(n, "DEDUCAO");
  v.valorOutrasRetencoes = LerDec(n, "RETENCAO");
  v.ValorPis = LerDec(n, "PIS");
  v.ValorCofins = LerDec(n, "COFINS");
  v.ValorInss = LerDec(n, "INSS");
  v.ValorIr = LerDec(n, "IR");
  v.ValorCsll = LerDec(n, "CSLL");
  // The same "RETENCAO" was read into valorOutrasRetencoes above. The net value below subtracts
  // only this field, so the amount is counted once.
  v.ValorIssRetido = LerDec(n, "RETENCAO");
  // The sum of the five amounts just read, so it has to follow them. Neither it nor
  // OutrasRetencoes enters the net value computed at the end.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  v.OutrasRetencoes = LerDec(n, "ICMS") + LerDec(n, "IOF") + LerDec(n, "CIDE") +
                      LerDec(n, "OUTROSTRIBUTOS") + LerDec(n, "OUTRASRETENCOES") + LerDec(n, "IPI");
  v.Aliquota = LerDec(n, "ALIQUOTA", tcDe4);

  TDadosPrestador& p = f.Prestador;
  p.RazaoSocial = LerStr(n, "PRESTNOMERAZAO");
  // No separate trade name is read from the note, so the company name serves as both.
  p.NomeFantasia = p.RazaoSocial;
  p.IdentificacaoPrestador.CpfCnpj = LerStr(n, "PRESTCPFCNPJ");
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(n, "PRESTCODMOBILIARIO");
  // Street type and name are joined into one text here, while LerXmlRps keeps them in two fields.
  p.Endereco.Endereco = Juntar(n, "PRESTPREFIXODESC", "PRESTLOGDESC");
  p.Endereco.Numero = LerStr(n, "PRESTNUMERO");
  p.Endereco.Bairro = LerStr(n, "PRESTBAIRRODESC");
  p.Endereco.CodigoMunicipio = LerStr(n, "PRESTMUNICIPIOCOD");
  p.Endereco.xMunicipio = LerStr(n, "PRESTMUNICIPIODESC");
  p.Endereco.UF = LerStr(n, "PRESTMUNICIPIOUF");
  p.Endereco.CEP = LerStr(n, "PRESTCEP");

  TDadosTomador& t = f.Tomador;
  t.RazaoSocial = LerStr(n, "TOMNOMERAZAO");
  t.IdentificacaoTomador.CpfCnpj = LerStr(n, "TOMCPFCNPJ");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(n, "TOMINSCRICAOMUN");
  t.Endereco.Endereco = Juntar(n, "TOMPREFIXODESC", "TOMLOGDESC");
  t.Endereco.Numero = LerStr(n, "TOMNUMERO");
  t.Endereco.Bairro = LerStr(n, "TOMBAIRRODESC");
  t.Endereco.CodigoMunicipio = LerStr(n, "TOMMUNICIPIOCOD");
  t.Endereco.xMunicipio = LerStr(n, "TOMMUNICIPIODESC");
  t.Endereco.UF = LerStr(n, "TOMMUNICIPIOUF");
  t.Endereco.CEP = LerStr(n, "TOMCEP");

  if (const TVexaXmlNode* servicos = Filho(n, "SERVICOS")) {
    // Cleared only when the document brings a "SERVICOS" group, so reading again does not double
    // the items and a note without the group keeps those already there.
    s.ItemServico.Clear();
    for (const TVexaXmlNode* servico : Filhos(servicos, "SERVICO")) {
      TItemServicoCollectionItem& i = *s.ItemServico.New();
      i.CodServ = LerStr(servico, "CODIGO");
      i.Descricao = RestaurarQuebras(LerStr(servico, "DESCRICAO"));
      i.Quantidade = LerDec(servico, "QUANTIDADE");
      i.ValorUnitario = LerDec(servico, "VALOR");
      i.DescontoIncondicionado = LerDec(servico, "DESCONTO");
      // The discount is not taken off: 2 at 50 with a discount of 10 gives 100, and the 10 stays
      // in DescontoIncondicionado.
      i.ValorTotal = i.Quantidade * i.ValorUnitario;
      i.Tributavel = snSim;
    }
  }

  // Computed last because it needs the values read above. Services of 1000 with deductions of 100,
  // retained tax of 50 and no discounts give a net value of 850 and a total of 1000. The two
  // discounts are not read from the note: they count with whatever the invoice already held.
  v.ValorLiquidoNfse =
      v.ValorServicos - (v.ValorDeducoes + v.DescontoCondicionado + v.DescontoIncondicionado + v.ValorIssRetido);
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

void TNFSeR_ISSMap::LerXmlRps(const TVexaXmlNode* ARaiz) {
  const TVexaXmlNode* n = ARaiz;
  TNFSe& f = *NFSe;
  f.NumeroLote = LerStr(n, "LOTE");
  f.IdentificacaoRps.Numero = LerStr(n, "SEQUENCIA");
  // A missing or unreadable date sets DataEmissao to 0, replacing any earlier value.
  f.DataEmissao = StringToDateTimeDef(Juntar(n, "DATAEMISSAO", "HORAEMISSAO"), 0, kDataHora);
  f.Situacao = LerInt(n, "SITUACAO");

  TDadosServico& s = f.Servico;
  s.ItemListaServico = LerStr(n, "ATIVIDADE");
  s.Discriminacao = RestaurarQuebras(LerStr(n, "OBSERVACAO"));

  TValores& v = s.Valores;
  // Only "S" means retained; an empty or unknown text gives stNormal.
  v.IssRetido = LerStr(n, "RETIDO") == "S" ? stRetencao : stNormal;
  v.Aliquota = LerDec(n, "ALIQUOTAAPLICADA");
  v.ValorDeducoes = LerDec(n, "DEDUCAO");
  v.valorOutrasRetencoes = LerDec(n, "IMPOSTO");
  v.ValorIssRetido = LerDec(n, "RETENCAO");
  v.ValorPis = LerDec(n, "PIS");
  v.ValorCofins = LerDec(n, "COFINS");
  v.ValorInss = LerDec(n, "INSS");
  v.ValorIr = LerDec(n, "IR");
  v.ValorCsll = LerDec(n, "CSLL");

  // The taker's fields lie under the root; the RPS the service keeps groups them in
  // "TOMADOR", which is read when present.
  const TVexaXmlNode* tom = Filho(n, "TOMADOR");
  if (!tom) tom = n;
  TDadosTomador& t = f.Tomador;
  t.IdentificacaoTomador.CpfCnpj = LerStr(tom, "CPFCNPJ");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(tom, "RGIE");
  t.RazaoSocial = LerStr(tom, "NOMERAZAO");
  t.NomeFantasia = LerStr(tom, "NOMEFANTASIA");
  t.Endereco.CodigoMunicipio = LerStr(tom, "MUNICIPIO");
  t.Endereco.Bairro = LerStr(tom, "BAIRRO");
  t.Endereco.CEP = LerStr(tom, "CEP");
  // Type and name of the street stay apart here, unlike the joined address of the note.
  t.Endereco.TipoLogradouro = LerStr(tom, "PREFIXO");
  t.Endereco.Endereco = LerStr(tom, "LOGRADOURO");
  t.Endereco.Complemento = LerStr(tom, "COMPLEMENTO");
  t.Endereco.Numero = LerStr(tom, "NUMERO");
  t.Contato.Email = LerStr(tom, "EMAIL");

  f.Vencimento = LerData(n, "DATAVENCIMENTO", tcDatVcto);

  if (const TVexaXmlNode* servicos = Filho(n, "SERVICOS")) {
    // As in the note, the old items go only when the document brings its own group.
    s.ItemServico.Clear();
    for (const TVexaXmlNode* servico : Filhos(servicos, "SERVICO")) {
      TItemServicoCollectionItem& i = *s.ItemServico.New();
      i.Descricao = RestaurarQuebras(LerStr(servico, "DESCRICAO"));
      i.ValorUnitario = LerDec(servico, "VALORUNIT");
      i.Quantidade = LerDec(servico, "QUANTIDADE", tcDe4);
      // Gross amount of the item; the discount read next is kept apart and not subtracted.
      i.ValorTotal = i.ValorUnitario * i.Quantidade;
      i.DescontoIncondicionado = LerDec(servico, "DESCONTO");
    }
  }
}

void TNFSeR_ISSMap::LerXmlRpsCifrado(const TVexaXmlNode* ARaiz) {
  if (ChaveAutoriz.empty()) {
    // Nothing enciphered can be read without the key it was enciphered under.
    ListaDeAlertas.push_back(std::string(Desc125));
    // LerXml still returns true after this, so the alert is the only sign that no field beyond the
    // type was filled.
    return;
  }
  // The constructor raises on an empty key; the test above turns that case into an alert.
  const TCifraISSMap cifra(ChaveAutoriz);
  // The plain text of an element; empty, with an alert, when it does not decipher.
  auto Texto = [&](std::string_view ATag) {
    std::string plano;
    // An empty field deciphers to an empty text without an alert, so optional fields left blank
    // raise none. On failure Decifrar has already emptied the text, and the field is overwritten
    // with that.
    if (!cifra.Decifrar(LerStr(ARaiz, ATag), plano))
      ListaDeAlertas.push_back("Campo " + std::string(ATag) + " não decifrado com a chave de autorização");
    return plano;
  };
  auto Invalido = [&](std::string_view ATag, const std::string& APlano) {
    ListaDeAlertas.push_back("Valor inválido em " + std::string(ATag) + ": \"" + APlano + "\"");
  };
  // An amount written in the pt-BR profile ("1234,50", ",50"); 0 when empty, with an
  // alert when it is no number.
  auto Valor = [&](std::string_view ATag) {
    const std::string lido = Texto(ATag);
    // Written as 0.0 because the lambda's return type is deduced: both returns must be double.
    if (lido.empty()) return 0.0;
    double valor = 0;
    try {
      // The writer leaves out the digit before the mark under 1, so ",50" is completed to "0,50"
      // before conversion; "1234,50" goes in as it is.
      valor = StringToFloat(lido.front() == ',' ? "0" + lido : lido);
    } catch (const EConvertError&) {
      // The exception comes before the assignment, so the amount stays 0 and reading goes on with
      // the next field.
      Invalido(ATag, lido);
    }
    return valor;
  };
  // "yyyy-mm-ddThh:nn:ss"; 0 when empty, with an alert when it is no date.
  auto DataHora = [&](std::string_view ATag) {
    const std::string lido = Texto(ATag);
    TDateTime data = 0;
    // Returns the TDateTime variable and not a literal 0, which would give the lambda two
    // different return types.
    if (lido.empty()) return data;
    try {
      data = Iso8601ToDateTime(lido);
    } catch (const EConvertError&) {
      Invalido(ATag, lido);
    }
    return data;
  };

  TNFSe& f = *NFSe;
  TDadosServico& s = f.Servico;
  TValores& v = s.Valores;
  TDadosPrestador& p = f.Prestador;
  TDadosTomador& t = f.Tomador;
  // Each call finds its element by name, so the order of these lines is free except for the number
  // and issue date, whose second elements are fallbacks for the first.
  v.Aliquota = Valor("aliquota");
  p.Endereco.CEP = Texto("cepPrestador");
  t.Endereco.CEP = Texto("cepTomador");
  p.Endereco.xMunicipio = Texto("cidadePrestador");
  t.Endereco.xMunicipio = Texto("cidadeTomador");
  s.ItemListaServico = Texto("codigoServicoPrestado");
  p.IdentificacaoPrestador.CpfCnpj = Texto("cpfCnpjPrestador");
  t.IdentificacaoTomador.CpfCnpj = Texto("cpfCnpjTomador");
  f.Numero = Texto("numeroNfse");
  f.DataEmissaoRps = DataHora("dataHoraEmissao");
  // The writer put the provider's line-break mark in the description; RestaurarQuebras is applied
  // after deciphering, when the plain text is available.
  s.Discriminacao = RestaurarQuebras(Texto("descServico"));
  p.Contato.Email = Texto("emailPrestador");
  t.Contato.Email = Texto("emailTomador");
  p.Endereco.Endereco = Texto("enderecoPrestador");
  t.Endereco.Endereco = Texto("enderecoTomador");
  p.Endereco.UF = Texto("estadoPrestador");
  t.Endereco.UF = Texto("estadoTomador");
  p.IdentificacaoPrestador.InscricaoEstadual = Texto("ieRgPrestador");
  t.IdentificacaoTomador.InscricaoEstadual = Texto("ieRgTomador");
  p.IdentificacaoPrestador.InscricaoMunicipal = Texto("imPrestador");
  t.IdentificacaoTomador.InscricaoMunicipal = Texto("imTomador");
  s.MunicipioPrestacaoServico = Texto("localExecucao");
  f.MotivoCancelamento = Texto("motivoCancelamento");
  p.RazaoSocial = Texto("nomeRazaoPrestador");
  t.RazaoSocial = Texto("nomeRazaoTomador");
  f.IdentificacaoRps.Numero = Texto("numeroRPS");
  // A field that does not decipher comes back empty and so also gives stNormal, with the alert
  // from Texto.
  v.IssRetido = Texto("retidoNaFonte") == "S" ? stRetencao : stNormal;
  s.xItemListaServico = Texto("servicoPrestado");
  v.BaseCalculo = Valor("valorBaseCalculo");
  v.ValorDeducoes = Valor("valorDeducoes");
  v.ValorIss = Valor("valorIss");
  v.ValorLiquidoNfse = Valor("valorNota");
  // Depends on the element being present and not on its amount: the writer emits "valorNota" with
  // an empty text for a zero net value, and that still counts as declared.
  LiquidoDeclarado = Filho(ARaiz, "valorNota") != nullptr;
  f.NaturezaOperacao = LerCodigo(StrToNaturezaOperacao, "naturezaOperacao", Texto("naturezaOperacao"));
  f.ValorCredito = Valor("valorCredito");
  // Deciphered even when "numeroNfse" already gave the number, so a bad "numeroNFSE" leaves an
  // alert in either case.
  const std::string numeroNFSE = Texto("numeroNFSE");
  if (f.Numero.empty()) f.Numero = numeroNFSE;
  // Deciphered only when the first date came out as 0, because it was empty or unreadable;
  // otherwise this element is not examined.
  if (f.DataEmissaoRps == 0) f.DataEmissaoRps = DataHora("dataHoraEmissaoRPS");
  // Counterpart of the writer, which puts NumeroLote in "resposta".
  f.NumeroLote = Texto("resposta");
}

}  // namespace vexa
