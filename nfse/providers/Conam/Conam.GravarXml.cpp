/*
 * Writes an invoice in the Conam layout, either as a Reg20Item XML element for the service or as
 * INI text. GerarXml configures the writer, clears the alerts and document, and appends the
 * elements one after another, so the order of its calls is the order of the layout. The kind of
 * taker decides part of the values, and the federal withholdings go last in an optional Reg30
 * block. GerarIni reads the same invoice through the shared INI helpers and adds further keys and
 * sections when it is an NFS-e rather than an RPS.
 */
#include "Conam.GravarXml.hpp"

#include <string>

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

namespace {

// Every element is written, even when empty.
constexpr int16_t kSempre = 1;
// One field identifier is passed for every element, so alerts can be told apart only by tag and
// description.
constexpr const char* kID = "#1";

// These two words, written in place of a document number, mark the kind of taker; GerarXml
// compares them exactly, in capitals, after trimming.
constexpr const char* kConsumidor = "CONSUMIDOR";
constexpr const char* kExterior = "EXTERIOR";
constexpr const char* kCepSemEndereco = "00000000";

// The five federal withholdings in the layout's order.
struct TRetencao {
  // The pointers to members let one loop read amount and rate of each tax from any TValores.
  const char* Sigla;
  double TValores::*Valor;
  double TValores::*Aliquota;
};
constexpr TRetencao kRetencoes[] = {
    {"PIS", &TValores::ValorPis, &TValores::AliquotaPis},
    {"COFINS", &TValores::ValorCofins, &TValores::AliquotaCofins},
    {"CSLL", &TValores::ValorCsll, &TValores::AliquotaCsll},
    {"INSS", &TValores::ValorInss, &TValores::AliquotaInss},
    {"IR", &TValores::ValorIr, &TValores::AliquotaIr},
};

}  // namespace

// Apostrophes become spaces, accents go and letters are capitalised: "Santa Bárbara d'Oeste" gives
// "SANTA BARBARA D OESTE".
std::string TNFSeW_Conam::NormatizarMunicipio(const std::string& ANome) {
  return UpperCase(TiraAcentos(FastStringReplace(ANome, "'", " ", rfReplaceAll)));
}

// Keeps the last eight digits, which drops area code and any ninth digit in front: "(11)
// 98765-4321" becomes 11987654321 and then "87654321". Eight digits or fewer are returned whole.
std::string TNFSeW_Conam::Telefone8Digitos(const std::string& ATelefone) {
  const std::string d = OnlyNumber(ATelefone);
  return d.size() > 8 ? d.substr(d.size() - 8) : d;
}

// Line breaks are first brought to the writer's own form and only then to the provider's; a
// provider that defines none gets the result of the first step.
std::string TNFSeW_Conam::ComQuebraDoProvedor(const std::string& Texto) {
  const std::string r = TrocarQuebraDeLinha(Texto);
  const std::string quebra = QuebraDeLinhaProvedor();
  return quebra.empty() ? r : ChangeLineBreak(r, quebra);
}

bool TNFSeW_Conam::GerarXml() {
  // Checked before anything is touched, as both the invoice and the provider are needed from here
  // on.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_Conam.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  // Set after Configuracao, so the comma holds whatever that call chose; amounts formatted before
  // this line would not have it.
  Opcoes().DecimalChar = ',';
  // Alerts and document are emptied so that a second call on the same writer does not add to the
  // first result.
  ListaDeAlertas.clear();
  Document().Clear();

  const TNFSe& f = *NFSe;
  const TValores& v = f.Servico.Valores;
  const auto& tom = f.Tomador;
  const auto& pre = f.Prestador;
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("Reg20Item"));
  // Both helpers append to the root at once, so moving a call moves the element in the file. With
  // kSempre an empty value still yields its element.
  auto Texto = [&](const char* Tag, int16_t Min, int16_t Max, const std::string& Valor, const char* Desc = "") {
    n->AppendChild(AddNode(tcStr, kID, Tag, Min, Max, kSempre, Valor, Desc));
  };
  auto Decimal = [&](const char* Tag, int16_t Max, double Valor) {
    n->AppendChild(AddNode(tcDe2, kID, Tag, 1, Max, kSempre, Valor));
  };

  Texto("TipoNFS", 1, 3, f.IdentificacaoRps.Tipo == trRPS ? "RPS" : "RPC");
  Texto("NumRps", 1, 9, f.IdentificacaoRps.Numero, "Numero do RPS");
  // A missing series is sent as "001", while the INI form keeps it empty.
  Texto("SerRps", 1, 3, f.IdentificacaoRps.Serie.empty() ? "001" : f.IdentificacaoRps.Serie, "Serie do RPS");
  // A date of zero means not set; the RPS date is preferred and the invoice's issue date fills in
  // for it.
  Texto("DtEmi", 1, 10, FormatDateBr(f.DataEmissaoRps > 0 ? f.DataEmissaoRps : f.DataEmissao));
  // Only these two states count as not withheld; every other value of IssRetido is written as
  // "SIM".
  const bool naoRetido = v.IssRetido == stNormal || v.IssRetido == stDevidoForaMunicipioNaoRetido;
  Texto("RetFonte", 1, 3, naoRetido ? "NAO" : "SIM");
  Texto("CodSrv", 1, 5, f.Servico.ItemListaServico);
  Texto("DiscrSrv", 1, 4000, ComQuebraDoProvedor(f.Servico.Discriminacao));
  Decimal("VlNFS", 16, v.ValorServicos);
  Decimal("VlDed", 16, v.ValorDeducoes);
  Texto("DiscrDed", 1, 4000, ComQuebraDoProvedor(v.JustificativaDeducao));
  Decimal("VlBasCalc", 16, v.BaseCalculo);
  Decimal("AlqIss", 5, v.Aliquota);
  Decimal("VlIss", 16, v.ValorIss);
  Decimal("VlIssRet", 16, v.ValorIssRetido);

  // The taker's kind decides its document, place and contact.
  const std::string documento = Trim(tom.IdentificacaoTomador.CpfCnpj);
  // All start empty, and a branch fills just what applies to its kind of taker. What it leaves out
  // is still written, as an empty element.
  std::string cpfCnpj, municipio, uf, cep, telefone, inscricao;
  if (documento == kConsumidor) {
    cpfCnpj = kConsumidor;
    // An unidentified consumer has no place of its own here, so the provider's municipality and
    // state stand in, with the zero postcode.
    municipio = NormatizarMunicipio(pre.Endereco.xMunicipio);
    uf = pre.Endereco.UF;
    cep = kCepSemEndereco;
  } else if (documento == kExterior) {
    cpfCnpj = kExterior;
    // A foreign taker gets fixed words for place and state but keeps its telephone; the municipal
    // registration stays empty.
    municipio = kExterior;
    uf = "EX";
    cep = kCepSemEndereco;
    telefone = Telefone8Digitos(tom.Contato.Telefone);
  } else {
    // An ordinary taker's document and postcode are reduced to digits: "12345-678" is sent as
    // "12345678", which fits the eight places of CepTom.
    cpfCnpj = OnlyNumber(documento);
    municipio = NormatizarMunicipio(tom.Endereco.xMunicipio);
    uf = tom.Endereco.UF;
    cep = OnlyNumber(tom.Endereco.CEP);
    telefone = Telefone8Digitos(tom.Contato.Telefone);
    inscricao = tom.IdentificacaoTomador.InscricaoMunicipal;
  }
  Texto("CpfCnpTom", 1, 14, cpfCnpj);
  Texto("RazSocTom", 1, 60, tom.RazaoSocial);
  Texto("TipoLogtom", 1, 10, tom.Endereco.TipoLogradouro);
  // Street, number and district come from the invoice for every kind of taker; only municipality,
  // state and postcode were replaced above.
  Texto("LogTom", 1, 60, tom.Endereco.Endereco);
  Texto("NumEndTom", 1, 10, tom.Endereco.Numero);
  Texto("ComplEndTom", 1, 60, tom.Endereco.Complemento);
  Texto("BairroTom", 1, 60, tom.Endereco.Bairro);
  Texto("MunTom", 1, 60, municipio);
  Texto("SiglaUFTom", 2, 2, uf);
  Texto("CepTom", 1, 8, cep);
  Texto("Telefone", 1, 10, telefone);
  Texto("InscricaoMunicipal", 1, 20, inscricao);

  // Unlike the taker's fields, this whole group is absent when the service was not provided at the
  // provider's address.
  if (f.LogradouLocalPrestacaoServico == llpPrestador) {
    Texto("TipoLogLocPre", 1, 10, pre.Endereco.TipoLogradouro);
    Texto("LogLocPre", 1, 60, pre.Endereco.Endereco);
    Texto("NumEndLocPre", 1, 10, pre.Endereco.Numero);
    Texto("ComplEndLocPre", 1, 60, pre.Endereco.Complemento);
    Texto("BairroLocPre", 1, 60, pre.Endereco.Bairro);
    Texto("MunLocPre", 1, 60, NormatizarMunicipio(pre.Endereco.xMunicipio));
    Texto("SiglaUFLocpre", 2, 2, pre.Endereco.UF);
    Texto("CepLocPre", 1, 8, pre.Endereco.CEP);
  }

  Texto("Email1", 1, 120, tom.Contato.Email);
  // The copies are taken by position: the first goes to Email2, the second to Email3, and later
  // ones are not sent. The count is tested before each access.
  if (f.email.Count() >= 1) Texto("Email2", 1, 120, f.email.Items(0)->emailCC);
  if (f.email.Count() >= 2) Texto("Email3", 1, 120, f.email.Items(1)->emailCC);

  // An invoice without withholding rates yields a null pointer here, and then no Reg30 element is
  // added.
  if (auto reg30 = GerarReg30()) n->AppendChild(std::move(reg30));
  return true;
}

// The block is created at the first tax with a rate, so an empty Reg30 is never written. With PIS
// at 0.65, IR at 1.5 and the rest zero, it holds two items, PIS before IR.
std::unique_ptr<TVexaXmlNode> TNFSeW_Conam::GerarReg30() {
  const TValores& v = NFSe->Servico.Valores;
  std::unique_ptr<TVexaXmlNode> r;
  for (const TRetencao& t : kRetencoes) {
    // The rate decides, not the amount: a withheld amount without a positive rate is left out.
    if (!(v.*t.Aliquota > 0)) continue;
    if (!r) r = CreateElement("Reg30");
    r->AppendChild(GerarReg30Item(t.Sigla, v.*t.Valor, v.*t.Aliquota));
  }
  return r;
}

// Amount comes before rate in the parameters, but rate before amount in the element. Both are
// doubles, so swapped arguments would compile unnoticed.
std::unique_ptr<TVexaXmlNode> TNFSeW_Conam::GerarReg30Item(const std::string& Sigla, double Valor, double Aliquota) {
  auto n = CreateElement("Reg30Item");
  n->AppendChild(AddNode(tcStr, kID, "TributoSigla", 1, 6, kSempre, Sigla));
  n->AppendChild(AddNode(tcDe2, kID, "TributoAliquota", 1, 5, kSempre, Aliquota));
  n->AppendChild(AddNode(tcDe2, kID, "TributoValor", 1, 16, kSempre, Valor));
  return n;
}

// ---------------------------------------------------------------------------------------
// INI form

std::string TNFSeW_Conam::GerarIni() {
  IVexaNFSeXProvider& p = ProvedorIni();
  const TNFSe& n = NFSeIni();
  // Anything that is not marked as an RPS is treated as an NFS-e; this flag governs all the extra
  // keys and sections below.
  const bool nfse = n.tpXML != txmlRPS;
  const TValores& v = n.Servico.Valores;
  TMemIniFile ini;

  // Kept in a named object because the NFS-e keys are added to the same section afterwards;
  // sections complete in one chain use a temporary.
  TSecaoIni id(*this, ini, "IdentificacaoNFSe");
  id.Texto("TipoXML", nfse ? "NFSE" : "RPS")
      .Texto("LogradouLocalPrestacaoServico",
             TLogradouroLocalPrestacaoServicoArrayStrings[n.LogradouLocalPrestacaoServico]);
  if (nfse) {
    id.TextoAparado("Numero", n.Numero)
        .TextoAparado("SeriePrestacao", n.SeriePrestacao)
        .Texto("StatusNFSe", StatusNFSeToStr(n.SituacaoNfse))
        .TextoAparado("MotivoCancelamento", n.MotivoCancelamento)
        .DataHoraOuVazio("DataEmissao", n.DataEmissao)
        .DataOuVazio("Competencia", n.Competencia)
        .DataHoraOuVazio("dhRecebimento", n.dhRecebimento)
        .TextoAparado("CodigoVerificacao", n.CodigoVerificacao);
  }

  // The RPS date falls back to the issue date exactly as in GerarXml, so both forms state the same
  // day.
  TSecaoIni(*this, ini, "IdentificacaoRps")
      .TextoAparado("Numero", n.IdentificacaoRps.Numero)
      .TextoAparado("Serie", n.IdentificacaoRps.Serie)
      .DataHoraOuVazio("DataEmissao", n.DataEmissao)
      .DataHoraOuVazio("DataEmissaoRps", n.DataEmissaoRps > 0 ? n.DataEmissaoRps : n.DataEmissao);

  TSecaoIni sv(*this, ini, "Servico");
  sv.TextoAparado("ItemListaServico", n.Servico.ItemListaServico).Texto("Discriminacao", n.Servico.Discriminacao);
  // The service item's description is written for an NFS-e only.
  if (nfse) sv.TextoAparado("xItemListaServico", n.Servico.xItemListaServico);

  // Amounts and rates are written as they stand, zeros included in the calls, without the rate
  // test that GerarReg30 applies.
  TSecaoIni(*this, ini, "Valores")
      .Valor("ValorServicos", v.ValorServicos)
      .Valor("ValorDeducoes", v.ValorDeducoes)
      .TextoAparado("JustificativaDeducao", v.JustificativaDeducao)
      .Valor("BaseCalculo", v.BaseCalculo)
      .Valor("Aliquota", v.Aliquota)
      .Valor("ValorIss", v.ValorIss)
      .Valor("ValorIssRetido", v.ValorIssRetido)
      .Valor("ValorPis", v.ValorPis)
      .Valor("AliquotaPis", v.AliquotaPis)
      .Valor("ValorCofins", v.ValorCofins)
      .Valor("AliquotaCofins", v.AliquotaCofins)
      .Valor("ValorCsll", v.ValorCsll)
      .Valor("AliquotaCsll", v.AliquotaCsll)
      .Valor("ValorInss", v.ValorInss)
      .Valor("AliquotaInss", v.AliquotaInss)
      .Valor("ValorIr", v.ValorIr)
      .Valor("AliquotaIr", v.AliquotaIr);

  const auto& t = n.Tomador;
  TSecaoIni(*this, ini, "Tomador")
      .TextoAparado("CNPJCPF", t.IdentificacaoTomador.CpfCnpj)
      .TextoAparado("InscricaoMunicipal", t.IdentificacaoTomador.InscricaoMunicipal)
      .TextoAparado("InscricaoEstadual", t.IdentificacaoTomador.InscricaoEstadual)
      .TextoAparado("RazaoSocial", t.RazaoSocial)
      .TextoAparado("TipoLogradouro", t.Endereco.TipoLogradouro)
      .TextoAparado("Logradouro", t.Endereco.Endereco)
      .TextoAparado("Numero", t.Endereco.Numero)
      .TextoAparado("Complemento", t.Endereco.Complemento)
      .TextoAparado("Bairro", t.Endereco.Bairro)
      .TextoAparado("CodigoMunicipio", t.Endereco.CodigoMunicipio)
      .TextoAparado("xMunicipio", t.Endereco.xMunicipio)
      .TextoAparado("UF", t.Endereco.UF)
      .Inteiro("CodigoPais", t.Endereco.CodigoPais)
      .TextoAparado("CEP", t.Endereco.CEP)
      .TextoAparado("xPais", t.Endereco.xPais)
      .TextoAparado("Telefone", t.Contato.Telefone)
      .TextoAparado("Email", t.Contato.Email);

  const auto& pr = n.Prestador;
  TSecaoIni ps(*this, ini, "Prestador");
  ps.TextoAparado("xMunicipio", pr.Endereco.xMunicipio)
      .TextoAparado("UF", pr.Endereco.UF)
      .TextoAparado("TipoLogradouro", pr.Endereco.TipoLogradouro)
      .TextoAparado("Logradouro", pr.Endereco.Endereco)
      .TextoAparado("Numero", pr.Endereco.Numero)
      .TextoAparado("Complemento", pr.Endereco.Complemento)
      .TextoAparado("Bairro", pr.Endereco.Bairro)
      .TextoAparado("CEP", pr.Endereco.CEP);
  if (nfse) {
    // The provider's identity is written for an NFS-e only; for an RPS the section holds just the
    // address.
    ps.TextoAparado("RazaoSocial", pr.RazaoSocial)
        .TextoAparado("CNPJ", pr.IdentificacaoPrestador.CpfCnpj)
        .TextoAparado("InscricaoMunicipal", pr.IdentificacaoPrestador.InscricaoMunicipal)
        .TextoAparado("InscricaoEstadual", pr.IdentificacaoPrestador.InscricaoEstadual)
        .Texto("OptanteSN", p.SimNaoToStr(n.OptanteSimplesNacional))
        .DataHoraOuVazio("DataOptanteSimplesNacional", n.DataOptanteSimplesNacional);
  }

  // The list's size is checked before any e-mail section is written; the last argument must match
  // the one given to NomeSecaoIni.
  VerificarTamanhoListaIni("Email", n.email.Count(), 1);
  // The list counts from 0 and the sections from 1, so the first address goes to the section
  // numbered 1. All copies are written here, not just the two the XML carries.
  for (int i = 0; i < n.email.Count(); ++i)
    TSecaoIni(*this, ini, NomeSecaoIni("Email", i + 1, 1)).TextoAparado("emailCC", n.email.Items(i)->emailCC);

  if (nfse) {
    // The amount of the service as the NFS-e states it: the reading takes the
    // withheld ISS off again.
    const auto& vn = n.ValoresNfse;
    // With a net amount of 950 and 50 of ISS withheld, 1000 is written, and the reading's
    // subtraction returns 950. A withheld amount of zero or less adds nothing.
    TSecaoIni(*this, ini, "ValoresNFSe")
        .Valor("ValorLiquidoNfse", vn.ValorLiquidoNfse + (v.ValorIssRetido > 0 ? v.ValorIssRetido : 0))
        .Valor("BaseCalculo", vn.BaseCalculo)
        .Valor("Aliquota", vn.Aliquota)
        .Valor("ValorIss", vn.ValorIss);
  }
  return TextoDoIni(ini);
}

}  // namespace vexa
