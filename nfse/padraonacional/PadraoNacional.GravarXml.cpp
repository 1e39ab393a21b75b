/*
 * Builds the XML of a DPS in the national layout, versions 1.00 and 1.01, from the invoice that
 * NFSe points to. GerarXml drives it: it clears the earlier result, turns the findings of
 * ConteudoForaDoLeiaute and ConteudoNaoLevado into alerts, stores the identifier in the invoice
 * and only then builds the tree, from GerarXMLInfDps downwards. The group methods return a node
 * they own, or nullptr for a group that is left out, and the parent appends them in the order the
 * schema wants. The checks repeat the conditions under which the groups are written, so a change
 * to one side has to be made on the other. ConferirDPS works from the opposite end, on finished
 * XML text.
 */
#include "PadraoNacional.GravarXml.hpp"

#include <algorithm>
#include <iterator>

#include "PadraoNacional.Comum.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.Paises.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"
#include "qvdConversao.hpp"

namespace vexa {

namespace {

// EnderecoLocalNoExterior compares a stated country with this code to tell a Brazilian place of
// work or event from one abroad.
constexpr int kCodigoPaisBrasil = 1058;
// Municipality code that marks a person's address as abroad. It is compared after OnlyNumber, so
// punctuation typed into the code does not hide it.
constexpr std::string_view kMunicipioExterior = "9999999";
// Going over this limit only raises an alert in GerarXMLDocDeducoes; no document is dropped.
constexpr int kMaximoDocDeducao = 1000;
// The limit is appended to this text, so the trailing space has to stay.
constexpr std::string_view kMaximoOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";
constexpr std::string_view kConteudoInvalido = "Conteúdo inválido";

// Wraps a date for the tcDat fields. The issue time does not pass through here, because it is
// written as text with its UTC offset.
TVexaVariant Data(TDateTime d) { return TVexaVariant::FromDateTime(d); }

// The special-regime codes ("regEspTrib") of each version's official schema.
bool CodigoRegimeDaVersao(std::string_view Codigo, TVersaoNFSe Versao) {
  // Codes "0" to "6" hold for both versions. An empty code is not in the table and ends up false,
  // which is how a regime without a code is noticed by the callers.
  static constexpr std::string_view kCodigos100[] = {"0", "1", "2", "3", "4", "5", "6"};
  if (std::find(std::begin(kCodigos100), std::end(kCodigos100), Codigo) != std::end(kCodigos100)) return true;
  // Code "9" exists from 1.01 on: with ve100 it gives false, with ve101 true.
  return Versao == ve101 && Codigo == "9";
}

// One walk over the elements of a DPS: those that hold nothing (into AVazios) and,
// when ALetras is given, the CNPJ and CPF elements that hold other than digits, which
// the version AVersao does not take (into ALetras). ACaminho is ANo's place.
void ColherConferencia(const TVexaXmlNode& ANo, const std::string& ACaminho, const std::string& AVersao,
                       std::vector<std::string>* AVazios, std::vector<std::string>* ALetras) {
  // Only leaves are judged. An element with child elements is not itself reported as empty, even
  // when all of its children are.
  bool temFilho = false;
  for (const TVexaXmlNode* f : ANo.Childrens()) {
    // Text and other non-element nodes are passed over, so the white space between tags does not
    // make a leaf look like a parent.
    if (f->NodeType() != ntElement) continue;
    temFilho = true;
    // Children are visited in document order and the path grows on the way down, as in
    // "infDPS/toma/end/endNac/cMun".
    ColherConferencia(*f, ACaminho + "/" + f->LocalName(), AVersao, AVazios, ALetras);
  }
  if (temFilho) return;
  // Trimmed, so an element that holds nothing but blanks counts as empty.
  const std::string valor = Trim(ANo.Content());
  if (valor.empty()) {
    if (AVazios) AVazios->push_back(ACaminho);
    // An empty CNPJ or CPF stops here: it belongs to the list of empty elements and is not
    // reported as holding letters too.
    return;
  }
  if (!ALetras) return;
  // The local name leaves out a namespace prefix, so the comparison works whatever prefix the
  // document was written with.
  const std::string nome = ANo.LocalName();
  if ((nome == "CNPJ" || nome == "CPF") && !StrIsNumber(valor))
    ALetras->push_back(ACaminho + ": " + nome + " com letras, que a versão " + AVersao +
                       " do leiaute nacional não aceita (só dígitos) [" + valor + "]");
}

// Whether a place of service (construction work) is given by its address.
bool EnderecoLocalInformado(const TEndereco& e) { return !e.CEP.empty() || !e.Endereco.empty(); }

// Starts in lower case because the messages place it in the middle of a sentence.
std::string NaVersao(TVersaoNFSe Versao) { return "na versão " + VersaoNFSeToStr(Versao) + " do leiaute nacional"; }

// Why an address without municipality or country (of ADeQuem: "do tomador") cannot go
// in the version (ANaVersao, as NaVersao gives it).
std::string SemLocal(const std::string& ADeQuem, const std::string& ANaVersao) {
  // Returns only the explanation. The callers put the element's path and ": " in front of it, the
  // form GerarXml needs to split the line.
  return "o endereço " + ADeQuem + " não tem município (CodigoMunicipio) nem país (CodigoPais), e " + ANaVersao +
         " o endereço leva um deles";
}

// The place of deduction document AIndice (0 for the first) in the DPS.
std::string DocDedRed(int AIndice) {
  // Positions in the messages count from 1: index 0 gives "docDedRed[1]" and index 2 gives
  // "docDedRed[3]".
  return "vDedRed/documentos/docDedRed[" + std::to_string(AIndice + 1) + "]";
}

// The place of the IBS/CBS reimbursement document AIndice (0 for the first) in the DPS.
std::string DocReembolso(int AIndice) {
  return "IBSCBS/valores/gReeRepRes/documentos[" + std::to_string(AIndice + 1) + "]";
}

// The meaning of each mode of supply, for the messages.
constexpr std::string_view kModosPrestacao[] = {
    "Desconhecido",
    "Transfronteiriço",
    "Consumo no Brasil",
    "Movimento Temporário de Pessoas Físicas",
    "Consumo no Exterior",
    "Presença Comercial no Exterior",
};
// The table is indexed by the numeric value of the mode, so its six rows need the last mode to be
// 5. The build stops when the lengths differ; the order of the rows is not checked and must follow
// the enum by hand.
static_assert(std::size(kModosPrestacao) == mpPresencaComercialExterior + 1);

// "A, B, C" of the names.
std::string Lista(const std::vector<std::string>& ANomes) {
  std::string r;
  // The separator goes in front of a name only once something has been written, so one name stands
  // alone and an empty list gives an empty text.
  for (const std::string& n : ANomes) r += (r.empty() ? "" : ", ") + n;
  return r;
}

// What a party states of its identification, into AR: "CNPJ/CPF", "NIF", "cNaoNIF" ("0",
// not informed, is the model's value when nothing was stated).
void DadosDaIdentificacao(std::vector<std::string>& AR, std::string_view ACNPJCPF, std::string_view ANIF,
                          TNaoNIF AcNaoNIF) {
  // Blanks do not count as a statement. The names are added to whatever AR already holds, so
  // DadosDaPessoa can put "xNome" before them.
  if (!Trim(ACNPJCPF).empty()) AR.emplace_back("CNPJ/CPF");
  if (!Trim(ANIF).empty()) AR.emplace_back("NIF");
  if (AcNaoNIF != tnnNaoInformado) AR.emplace_back("cNaoNIF");
}

// A party the layout must name, stated (by ADados) without its name (the model's field
// ACampo): the line that refuses it, at ACaminho/xNome, for the group ACaminho ends in.
std::string SemNome(const std::string& ACaminho, const std::string& AQuem, const std::vector<std::string>& ADados,
                    std::string_view ACampo) {
  // For "IBSCBS/dest" this gives "dest". For "toma", which has no slash, rfind returns npos, npos
  // + 1 wraps to 0 and the whole path is taken.
  const std::string grupo = ACaminho.substr(ACaminho.rfind('/') + 1);
  return ACaminho + "/xNome: o " + AQuem + " informado (" + Lista(ADados) + ") não tem nome (" + std::string(ACampo) +
         "); o nome é obrigatório no grupo " + grupo;
}

// What an IBS/CBS recipient states besides its name: "CNPJ/CPF", "NIF", "cNaoNIF",
// "end", "fone", "email".
std::vector<std::string> DadosDoDestinatario(const TDadosdaPessoa& d) {
  // The name is left out of this list on purpose of its use: callers test it apart, and a filled
  // list beside an empty name is what they report.
  std::vector<std::string> r;
  DadosDaIdentificacao(r, d.CNPJCPF, d.NIF, d.cNaoNIF);
  const Tender& e = d.ender;
  // One filled field is enough for "end", a street alone included. That lets the caller find an
  // address that is stated but has neither municipality nor country.
  if (e.endNac.cMun != 0 || !Trim(e.endNac.CEP).empty() || e.endExt.cPais != 0 || !Trim(e.endExt.cEndPost).empty() ||
      !Trim(e.endExt.xCidade).empty() || !Trim(e.endExt.xEstProvReg).empty() || !Trim(e.xLgr).empty() ||
      !Trim(e.nro).empty() || !Trim(e.xCpl).empty() || !Trim(e.xBairro).empty())
    r.emplace_back("end");
  if (!Trim(d.fone).empty()) r.emplace_back("fone");
  if (!Trim(d.email).empty()) r.emplace_back("email");
  return r;
}

// Why an address is abroad (EnderecoPessoaNoExterior), for the messages.
std::string PorQueNoExterior(const TEndereco& e, bool AExterior) {
  // The explicit marks come first, so the message names what the user can see in the data. Callers
  // ask only about addresses that EnderecoPessoaNoExterior took as abroad, which leaves a missing
  // municipality as the last possible reason.
  if (UpperCase(Trim(e.UF)) == "EX") return "UF \"EX\"";
  if (OnlyNumber(Trim(e.CodigoMunicipio)) == kMunicipioExterior) return "município 9999999";
  if (AExterior) return "tomador do exterior";
  return "sem município";
}

}  // namespace

TNFSeW_PadraoNacional::TNFSeW_PadraoNacional(IVexaNFSeXProviderPtr AOwner) : TNFSeWClass(std::move(AOwner)) {}

TNFSeW_PadraoNacional::~TNFSeW_PadraoNacional() = default;

// Any version other than ve100 is written in the 1.01 form. A version outside the layout is
// reported by ConteudoForaDoLeiaute, but GerarXml still goes on and writes it that way.
bool TNFSeW_PadraoNacional::Leiaute100() const { return VersaoNFSe == ve100; }

bool TNFSeW_PadraoNacional::VersaoDoLeiaute(TVersaoNFSe Versao) { return Versao == ve100 || Versao == ve101; }

// One mark suffices: the caller's flag, no municipality, code 9999999 or UF "EX". Since a missing
// municipality counts, an address that names no place at all also gives true here, so callers ask
// EnderecoSemLocal as well. Places of work and events follow another rule, in
// EnderecoLocalNoExterior.
bool TNFSeW_PadraoNacional::EnderecoPessoaNoExterior(const TEndereco& Endereco, bool Exterior) {
  const std::string municipio = Trim(Endereco.CodigoMunicipio);
  return Exterior || municipio.empty() || OnlyNumber(municipio) == kMunicipioExterior ||
         UpperCase(Trim(Endereco.UF)) == "EX";
}

// Parses the text once and fills the lists that are asked for; a null pointer means that list is
// not wanted. Paths begin at the children of the root, so the root's own name does not appear in
// them.
void TNFSeW_PadraoNacional::ConferirDPS(const std::string& Xml, TVersaoNFSe Versao, std::vector<std::string>* AVazios,
                                        std::vector<std::string>* ALetras) {
  // Where the version takes letters in a CNPJ there is nothing to report. Only the local pointer
  // is cleared; the caller's vector stays as it was.
  if (CNPJComLetrasAceito(Versao)) ALetras = nullptr;
  // With no list left to fill, the text is not even parsed.
  if (!AVazios && !ALetras) return;
  TVexaXmlDocument doc;
  doc.LoadFromXml(Xml);
  const std::string versao = VersaoNFSeToStr(Versao);
  // A document without a root gives no findings. The root itself is not judged, only what lies
  // under it.
  if (const TVexaXmlNode* raiz = doc.Root())
    for (const TVexaXmlNode* f : raiz->Childrens())
      if (f->NodeType() == ntElement) ColherConferencia(*f, f->LocalName(), versao, AVazios, ALetras);
}

// The version handed over has no effect on the result: it matters only to the search for letters,
// which is switched off by the null list.
std::vector<std::string> TNFSeW_PadraoNacional::ElementosSemValor(const std::string& Xml) {
  std::vector<std::string> r;
  ConferirDPS(Xml, ve101, &r, nullptr);
  return r;
}

// The result is empty when the digits are in order and also when the version accepts letters, so
// an empty list does not prove that there are none.
std::vector<std::string> TNFSeW_PadraoNacional::DocumentosComLetras(const std::string& Xml, TVersaoNFSe Versao) {
  std::vector<std::string> r;
  ConferirDPS(Xml, Versao, nullptr, &r);
  return r;
}

// Gives the one form of the number shared by nDPS, the key and the length check. "00012" becomes
// "12"; a number with other characters comes back trimmed but otherwise as typed.
std::string TNFSeW_PadraoNacional::NumeroDPS(std::string_view ANumero) {
  const std::string numero = Trim(ANumero);
  if (!StrIsNumber(numero)) return numero;
  const size_t p = numero.find_first_not_of('0');
  // A number made only of zeros becomes empty rather than "0", so the DPS does not carry zero as
  // its number.
  return p == std::string::npos ? std::string() : numero.substr(p);
}

// The municipality counts by its numeric value, so a code of zeros says nothing while 9999999 does
// name a place, one abroad.
bool TNFSeW_PadraoNacional::EnderecoInformado(const TEndereco& e) {
  // The number, the UF and the country alone name no place: callers fill them in for a
  // taker nobody identified ("0", Brazil).
  return !Trim(e.Endereco).empty() || !Trim(e.Bairro).empty() || !Trim(e.CEP).empty() ||
         !Trim(e.xMunicipio).empty() || StrToIntDef(OnlyNumber(e.CodigoMunicipio), 0) != 0;
}

// Lists, by element name, what the invoice says of a party. PessoaIdentificada uses it to decide
// whether the group is written, and ConteudoForaDoLeiaute to decide whether a name is due and what
// to cite in the message. Sharing the list keeps both in agreement. Endereco may be null, and the
// address is then not considered.
std::vector<std::string> TNFSeW_PadraoNacional::DadosDaPessoa(const TIdentificacao& Identificacao,
                                                               const std::string& RazaoSocial,
                                                               const TContato& Contato, const TEndereco* Endereco) {
  std::vector<std::string> r;
  // Appends in call order, which is also the order in which the message cites the elements.
  auto se = [&r](bool AInformado, const char* AElemento) {
    if (AInformado) r.emplace_back(AElemento);
  };
  se(!Trim(RazaoSocial).empty(), "xNome");
  DadosDaIdentificacao(r, Identificacao.CpfCnpj, Identificacao.Nif, Identificacao.cNaoNIF);
  se(!Trim(Identificacao.CAEPF).empty(), "CAEPF");
  se(!Trim(Identificacao.InscricaoMunicipal).empty(), "IM");
  se(Endereco && EnderecoInformado(*Endereco), "end");
  se(!Trim(Contato.Telefone).empty(), "fone");
  se(!Trim(Contato.Email).empty(), "email");
  return r;
}

// A single item is enough: a taker known only by an e-mail is still written, with its required
// name empty, and ConteudoForaDoLeiaute reports that.
bool TNFSeW_PadraoNacional::PessoaIdentificada(const TIdentificacao& Identificacao, const std::string& RazaoSocial,
                                               const TContato& Contato, const TEndereco* Endereco) {
  return !DadosDaPessoa(Identificacao, RazaoSocial, Contato, Endereco).empty();
}

// True only when every sign of a place is missing. A street with UF "SP" and nothing else has no
// place; with UF "EX" it does, abroad, and then lacks only its country, which is a different
// message.
bool TNFSeW_PadraoNacional::EnderecoSemLocal(const TEndereco& Endereco, bool Exterior) {
  return Trim(Endereco.CodigoMunicipio).empty() && Endereco.CodigoPais == 0 && !Exterior &&
         UpperCase(Trim(Endereco.UF)) != "EX";
}

// Returns one line for each finding, in the form "path: reason", and an empty list when it finds
// none. It changes nothing in the invoice and does not stop at the first problem, except for an
// unknown version.
std::vector<std::string> TNFSeW_PadraoNacional::ConteudoForaDoLeiaute() const {
  // The provider is needed besides the invoice because it translates the special tax regime into
  // its code.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_PadraoNacional: NFSe ou provedor não informado");
  const TNFSe& n = *NFSe;
  std::vector<std::string> r;
  // With an unknown version the list ends here, since the later tests would speak of codes and
  // groups of a version the layout does not have.
  if (!VersaoDoLeiaute(VersaoNFSe)) {
    r.push_back("versao: a versão " + VersaoNFSeToStr(VersaoNFSe) +
                " não existe no leiaute nacional (versões 1.00 e 1.01)");
    return r;
  }
  // The key carries 15 digits of the number: a longer one would name another DPS.
  const std::string numero = NumeroDPS(n.IdentificacaoRps.Numero);
  // Measured after the leading zeros are gone: twenty characters with ten zeros in front pass,
  // sixteen significant digits do not. A number with other characters is left to the alert in
  // GerarXMLInfDps.
  if (StrIsNumber(numero) && numero.size() > 15)
    r.push_back("nDPS: o número da DPS \"" + numero + "\" tem " + std::to_string(numero.size()) +
                " dígitos; o leiaute aceita de 1 a 15 (sem zeros à esquerda)");
  const std::string versao = NaVersao(VersaoNFSe);
  // An address written abroad names its country: never "ZZ" for none.
  auto pais = [&](const std::string& AGrupo, const std::string& AQuem, const TEndereco& AEndereco, bool AExterior) {
    // Nothing to report if the country is given, if the address names no place (that has its own
    // message) or if it is in Brazil.
    if (AEndereco.CodigoPais != 0 || EnderecoSemLocal(AEndereco, AExterior) ||
        !EnderecoPessoaNoExterior(AEndereco, AExterior))
      return;
    r.push_back(AGrupo + "/end/endExt/cPais: o endereço do " + AQuem + " está no exterior (" +
                PorQueNoExterior(AEndereco, AExterior) + ") e não tem país (CodigoPais), que o grupo endExt exige");
  };
  // A party the invoice states anything of (its address included) is written, and its
  // group requires the name; 1.01 requires the address's municipality or country
  // besides its street.
  auto pessoa = [&](const std::string& AGrupo, const std::string& AQuem, const TIdentificacao& AId,
                    const std::string& ARazaoSocial, const TContato& AContato, const TEndereco& AEndereco,
                    bool AExterior) {
    // The address takes part in the list, so a party that has only an address still needs its
    // name.
    const std::vector<std::string> dados = DadosDaPessoa(AId, ARazaoSocial, AContato, &AEndereco);
    if (dados.empty()) return;
    if (Trim(ARazaoSocial).empty()) r.push_back(SemNome(AGrupo, AQuem, dados, "RazaoSocial"));
    // Version 1.00 accepts a street without a place, so this line exists for 1.01 alone.
    if (!Leiaute100() && !Trim(AEndereco.Endereco).empty() && EnderecoSemLocal(AEndereco, AExterior))
      r.push_back(AGrupo + "/end/endNac/cMun: " + SemLocal("do " + AQuem, versao));
    // The address is written when it names a place or its street.
    if (!Trim(AEndereco.CodigoMunicipio).empty() || AEndereco.CodigoPais != 0 || !Trim(AEndereco.Endereco).empty())
      pais(AGrupo, AQuem, AEndereco, AExterior);
  };
  // Only the taker has a flag of its own for being abroad. The other parties pass false and are
  // judged by their municipality and UF.
  pessoa("toma", "tomador", n.Tomador.IdentificacaoTomador, n.Tomador.RazaoSocial, n.Tomador.Contato,
         n.Tomador.Endereco, n.Tomador.TomadorExterior == snSim);
  pessoa("interm", "intermediário", n.Intermediario.Identificacao, n.Intermediario.RazaoSocial,
         n.Intermediario.Contato, n.Intermediario.Endereco, false);
  // The same condition under which GerarXMLEnderecoPrestador writes the address. The lambda for
  // parties is not used because the provider's name is optional in its group.
  if (n.tpEmit != tePrestador && !n.Prestador.Endereco.Endereco.empty()) {
    if (!Leiaute100() && EnderecoSemLocal(n.Prestador.Endereco, false))
      r.push_back("prest/end/endNac/cMun: " + SemLocal("do prestador", versao));
    pais("prest", "prestador", n.Prestador.Endereco, false);
  }
  // A deduction document's supplier is such a party too, where the documents are written.
  const TDocDeducaoCollection& docs = n.Servico.Valores.DocDeducao;
  // When a deduction rate or value takes the place of the documents, they are not written and
  // their suppliers need no check.
  if (DocumentosDeducaoEscritos(n.Servico.Valores))
    for (int i = 0; i < docs.Count(); ++i) {
      const TInfoPessoa& f = docs.Items(i)->fornec;
      pessoa(DocDedRed(i) + "/fornec", "fornecedor", f.Identificacao, f.RazaoSocial, f.Contato, f.Endereco, false);
    }
  // The IBS/CBS recipient and a reimbursement document's supplier require their name,
  // and the recipient's address the municipality or the country (without them the
  // address would be left out).
  const TDadosdaPessoa& dest = n.IBSCBS.dest;
  // Kept because three tests below need it: the missing name, the missing place and, in 1.00, a
  // recipient that cannot be carried.
  const std::vector<std::string> destinatario = DadosDoDestinatario(dest);
  if (!Leiaute100() && Trim(dest.xNome).empty() && !destinatario.empty())
    r.push_back(SemNome("IBSCBS/dest", "destinatário", destinatario, "xNome"));
  const TdocumentosCollection& reembolsos = n.IBSCBS.valores.gReeRepRes.documentos;
  // The version is part of the loop condition, so in 1.00, which has no such group, no document is
  // looked at.
  for (int i = 0; i < reembolsos.Count() && !Leiaute100(); ++i) {
    const Tfornec& f = reembolsos.Items(i)->fornec;
    std::vector<std::string> fornecedor;
    DadosDaIdentificacao(fornecedor, f.CNPJCPF, f.NIF, f.cNaoNIF);
    if (Trim(f.xNome).empty() && !fornecedor.empty())
      r.push_back(SemNome(DocReembolso(i) + "/fornec", "fornecedor", fornecedor, "xNome"));
  }
  // Asked only of a recipient that has a name; one without a name is already covered by the line
  // about the name.
  if (!Leiaute100() && !Trim(dest.xNome).empty() && dest.ender.endNac.cMun == 0 && dest.ender.endExt.cPais == 0 &&
      std::find(destinatario.begin(), destinatario.end(), "end") != destinatario.end())
    r.push_back("IBSCBS/dest/end/endNac/cMun: o endereço do destinatário não tem município (cMun) nem país (cPais), "
                "e o grupo end leva um deles");
  // Both helpers append to the same list, so the order of the calls is the order in which the
  // alerts appear.
  CodigosDoGrupo(r);

  ValoresForaDoEsquema(r);
  if (Leiaute100()) {
    // Data of the recipient alone is enough for the line, even when TemIBSCBS does not see a group
    // to write.
    if (TemIBSCBS(n.IBSCBS) || !destinatario.empty())
      r.push_back("IBSCBS: o grupo do IBS e da CBS não existe " + versao + " (só a partir da versão 1.01)");
    // An empty code means that no reason was stated, so nothing would be lost in 1.00.
    if (!cMotivoEmisTIToStr(n.cMotivoEmisTI).empty())
      r.push_back("cMotivoEmisTI: o motivo da emissão pelo tomador ou intermediário não existe " + versao +
                  " (só a partir da versão 1.01)");
  } else {
    // The writers skip the groups that exist only in 1.00 without a word. These lines use the same
    // conditions, so that data the user filled in does not vanish unnoticed.
    if (!n.Servico.Locacao.extensao.empty())
      r.push_back("lsadppu: a locação ou sublocação de vias públicas não existe " + versao + " (só na versão 1.00)");
    if (n.Servico.ExplRod.nEixos >= 1)
      r.push_back("explRod: a exploração rodoviária não existe " + versao + " (só na versão 1.00)");
    const TDadosConstrucaoCivil& c = n.ConstrucaoCivil;
    // In 1.01 the property registration only accompanies the code of the work or its address. In
    // 1.00 it may stand alone, so there is no such line for it.
    if (!c.inscImobFisc.empty() && c.CodigoObra.empty() && !EnderecoLocalInformado(c.Endereco))
      r.push_back("obra: " + versao +
                  " a inscrição imobiliária fiscal (inscImobFisc) vai com o código da obra (cObra) ou o seu endereço");
  }
  // The code comes from the provider and may be empty; the message then leaves out the bracketed
  // value.
  const std::string regime = FPAOwner()->RegimeEspecialTributacaoToStr(n.RegimeEspecialTributacao);
  if (!CodigoRegimeDaVersao(regime, VersaoNFSe))
    r.push_back("regEspTrib: o Regime Especial de Tributação do ISSQN informado não tem código " + versao +
                (regime.empty() ? std::string() : " [" + regime + "]") +
                " (o Simples Nacional e o MEI vão em opSimpNac)");
  return r;
}

// Holds the checks that compare fields with one another, where CodigosDoGrupo looks for missing or
// untranslatable codes. It expects NFSe to be set, which its caller has already verified.
void TNFSeW_PadraoNacional::ValoresForaDoEsquema(std::vector<std::string>& AR) const {
  const TNFSe& n = *NFSe;
  // The service refuses a discount that takes the service's whole value and more, both
  // as the DPS writes them (float noise below the cent is no amount).
  const TValores& v = n.Servico.Valores;
  // A discount equal to the service value passes: 100.00 on 100.00 gives no line, 100.01 on 100.00
  // does. The first test keeps an absent discount from being reported when the service value is
  // negative.
  if (CompararValores(v.DescontoIncondicionado, 0) > 0 &&
      CompararValores(v.DescontoIncondicionado, v.ValorServicos) > 0)
    AR.push_back("vDescCondIncond/vDescIncond: o desconto incondicionado (" +
                 FloatToString(v.DescontoIncondicionado, '.', "0.00") + ") é maior que o valor do serviço (vServ " +
                 FloatToString(v.ValorServicos, '.', "0.00") + ")");
  // A recipient other than the taker is described in "dest".
  if (!Leiaute100() && TemIBSCBS(n.IBSCBS) && n.IBSCBS.indDest == idTomadorAdquirenteIguais &&
      Trim(n.IBSCBS.dest.xNome).empty())
    AR.push_back("IBSCBS/dest: indDest 1 (o destinatário não é o tomador) pede o grupo do destinatário (dest), que "
                 "não foi informado (dest.xNome)");
}

// Reports two different faults: a required code that was left at its "not stated" value, and a
// stated one that has no code in this version. Optional groups are examined only under the
// condition that makes their writer produce them, so an unused group does not bring alerts.
void TNFSeW_PadraoNacional::CodigosDoGrupo(std::vector<std::string>& AR) const {
  const TNFSe& n = *NFSe;
  const std::string versao = NaVersao(VersaoNFSe);
  // A required code nobody stated is never written as a statement. The codes the model
  // once gave defaults name where the national INI form states them (ASecaoIni, AChaveIni),
  // which an INI written before lacks.
  auto exigido = [&AR](bool ANaoInformado, const std::string& ACaminho, const std::string& AQue,
                       const std::string& AGrupo, std::string_view ASecaoIni = {}, std::string_view AChaveIni = {}) {
    // The flag is true when the code is missing, so the calls read as the condition of the fault.
    if (!ANaoInformado) return;
    std::string linha = ACaminho + ": " + AQue + " não foi informado; o leiaute nacional o exige no grupo " + AGrupo;
    // Only the codes called with a section and a key get the INI hint; for the others both stay
    // empty.
    if (!AChaveIni.empty())
      linha += " (no INI: seção [" + std::string(ASecaoIni) + "], chave " + std::string(AChaveIni) + ")";
    AR.push_back(std::move(linha));
  };
  // A value is written with the code its version gives it, or not at all.
  auto semCodigo = [&AR, &versao](const std::string& ACodigo, const std::string& ACaminho, const std::string& AQue) {
    // The conversion functions called with the version return an empty text for a value it has no
    // code for, and that is what is tested here.
    if (ACodigo.empty()) AR.push_back(ACaminho + ": " + AQue + " não tem código " + versao);
  };

  // The reason is due only with the key of the replaced document, because GerarXMLSubstituicao
  // writes no group without that key.
  exigido(!n.subst.chSubstda.empty() && n.subst.cMotivo == cmNenhum, "subst/cMotivo",
          "o motivo da substituição (cMotivo)", "subst");
  // Required without any condition, as regTrib is written for the provider in both versions.
  exigido(n.OptanteSN == osnNenhum, "prest/regTrib/opSimpNac", "a situação perante o Simples Nacional (opSimpNac)",
          "regTrib", "Prestador", "opSimpNac");

  const TValores& v = n.Servico.Valores;
  // Runs over the documents only where GerarXMLDeducoes would write them.
  if (DocumentosDeducaoEscritos(v))
    for (int i = 0; i < v.DocDeducao.Count(); ++i)
      exigido(v.DocDeducao.Items(i)->tpDedRed == drNenhum, DocDedRed(i) + "/tpDedRed",
              "o tipo da dedução ou redução (tpDedRed)", "docDedRed");

  const TtribMun& t = v.tribMun;
  exigido(t.tribISSQN == tiNenhum, "tribMun/tribISSQN", "a tributação do ISSQN (tribISSQN)", "tribMun", "tribMun",
          "tribISSQN");
  // Guarded so that a taxation nobody stated gives one line, that it is missing, and not a second
  // one about its code.
  if (t.tribISSQN != tiNenhum)
    semCodigo(tribISSQNToStr(t.tribISSQN, VersaoNFSe), "tribMun/tribISSQN", "a tributação do ISSQN informada");
  exigido(t.tpRetISSQN == trNaoInformado, "tribMun/tpRetISSQN", "o tipo de retenção do ISSQN (tpRetISSQN)", "tribMun",
          "tribMun", "tpRetISSQN");
  // The kind of suspension is due only with a process number, which is what brings the exigSusp
  // group into the XML.
  exigido(!t.nProcesso.empty() && t.tpSusp == tsNenhum, "tribMun/exigSusp/tpSusp",
          "o tipo da suspensão da exigibilidade (tpSusp)", "exigSusp");
  // Only 1.00 writes the kind of municipal benefit; in 1.01 the group carries the number without
  // it.
  if (Leiaute100() && !t.nBM.empty()) {
    exigido(t.tpBM == tbNenhum, "tribMun/BM/tpBM", "o tipo do benefício municipal (tpBM)", "BM");
    if (t.tpBM != tbNenhum) semCodigo(tpBMToStr(t.tpBM, VersaoNFSe), "tribMun/BM/tpBM", "o tipo do benefício informado");
  }

  const TComExterior& c = n.Servico.comExt;
  // The foreign currency amount is the switch of the comExt group, here as in
  // GerarXMLComercioExterior.
  if (c.vServMoeda > 0) {
    // Unsigned, so a value outside the enum, a negative one included, fails the bound test below
    // and shows as "?" instead of reading past the table.
    const auto modo = static_cast<size_t>(c.mdPrestacao);
    semCodigo(mdPrestacaoToStr(c.mdPrestacao, VersaoNFSe), "comExt/mdPrestacao",
              "o modo de prestação \"" +
                  std::string(modo < std::size(kModosPrestacao) ? kModosPrestacao[modo] : std::string_view("?")) +
                  "\"");
  }
  // Compares the same field as GerarXMLLocacaoSubLocacao, so the two codes are asked for only when
  // the rental is really written.
  if (Leiaute100() && !n.Servico.Locacao.extensao.empty()) {
    exigido(n.Servico.Locacao.categ == cNenhum, "lsadppu/categ", "a categoria do serviço (categ)", "lsadppu");
    exigido(n.Servico.Locacao.objeto == oNenhum, "lsadppu/objeto", "o objeto da locação (objeto)", "lsadppu");
  }
  if (Leiaute100() && n.Servico.ExplRod.nEixos >= 1)
    exigido(n.Servico.ExplRod.rodagem == trNenhum, "explRod/rodagem", "o tipo de rodagem (rodagem)", "explRod");

  // The IBS/CBS group, where written, requires its operation indicator and its
  // situation and classification.
  if (!Leiaute100() && TemIBSCBS(n.IBSCBS)) {
    const TIBSCBSDPS& g = n.IBSCBS;
    const TgIBSCBS& trib = g.valores.trib.gIBSCBS;
    exigido(Trim(g.cIndOp).empty(), "IBSCBS/cIndOp", "o indicador da operação (cIndOp)", "IBSCBS");
    // The situation may be given by the enum or as text in CSTOutro, and either one satisfies the
    // requirement.
    exigido(trib.CST == cstNenhum && Trim(trib.CSTOutro).empty(), "IBSCBS/valores/trib/gIBSCBS/CST",
            "a situação tributária do IBS e da CBS (CST)", "gIBSCBS");
    exigido(Trim(trib.cClassTrib).empty(), "IBSCBS/valores/trib/gIBSCBS/cClassTrib",
            "a classificação tributária do IBS e da CBS (cClassTrib)", "gIBSCBS");
    const TgTribRegular& regular = trib.gTribRegular;
    // The regular taxation is optional. Stating its situation, in either field, is what makes its
    // classification due.
    if (regular.CSTReg != cstNenhum || !regular.CSTRegOutro.empty())
      exigido(Trim(regular.cClassTribReg).empty(), "IBSCBS/valores/trib/gIBSCBS/gTribRegular/cClassTribReg",
              "a classificação tributária regular (cClassTribReg)", "gTribRegular");
    // Each reimbursement document states its kind, and a key of the national repository
    // the kind of document it is (a 44-digit key says nothing by itself).
    const TdocumentosCollection& docs = g.valores.gReeRepRes.documentos;
    // The messages name the document by position, so with several of them the user can find the
    // faulty one.
    for (int i = 0; i < docs.Count(); ++i) {
      const TdocumentosCollectionItem& d = *docs.Items(i);
      // The kind of key is asked for only when there is a key, while the kind of reimbursement
      // below is asked of each document.
      if (!d.dFeNacional.ChaveDFe.empty())
        exigido(d.dFeNacional.tipoChaveDFe == tcNaoInformado, DocReembolso(i) + "/dFeNacional/tipoChaveDFe",
                "o tipo do documento da chave (tipoChaveDFe)", "dFeNacional");
      exigido(d.tpReeRepRes == trrrNenhum, DocReembolso(i) + "/tpReeRepRes",
              "o tipo do reembolso, repasse ou ressarcimento (tpReeRepRes)", "documentos");
    }
  }
}

// Lists data the invoice holds and the XML will not carry. Nothing here keeps the DPS from being
// written; the lines only tell the user what stays behind. Unlike ConteudoForaDoLeiaute it needs
// no provider, only the invoice.
std::vector<std::string> TNFSeW_PadraoNacional::ConteudoNaoLevado() const {
  if (!NFSe) throw EVexaNFSeException("TNFSeW_PadraoNacional: NFSe não informado");
  std::vector<std::string> r;
  auto pessoa = [&r](const std::string& AGrupo, const std::string& AQuem, const TIdentificacao& AId) {
    // The discarded value goes in brackets at the end of the message, so the user can recognise
    // what was typed.
    if (const std::string ie = Trim(AId.InscricaoEstadual); !ie.empty())
      r.push_back(AGrupo + "/IE: a inscrição estadual do " + AQuem +
                  " não tem lugar no leiaute nacional e não é enviada [" + ie + "]");
    if (const std::string doc = Trim(AId.DocEstrangeiro); !doc.empty())
      r.push_back(AGrupo + "/DocEstrangeiro: o documento estrangeiro do " + AQuem +
                  " não tem lugar no leiaute nacional (que leva o NIF) e não é enviado [" + doc + "]");
    // A NIF alone is carried and gives no line. It is reported only beside a CNPJ/CPF, since the
    // identification holds one of the two.
    if (const std::string nif = Trim(AId.Nif); !nif.empty() && !Trim(AId.CpfCnpj).empty())
      r.push_back(AGrupo + "/NIF: o NIF do " + AQuem +
                  " não vai ao lado do CNPJ/CPF (o leiaute leva um dos dois) e não é enviado [" + nif + "]");
  };
  pessoa("toma", "tomador", NFSe->Tomador.IdentificacaoTomador);
  pessoa("interm", "intermediário", NFSe->Intermediario.Identificacao);
  return r;
}

// Raises an alert but neither changes nor refuses the value. An empty one is passed over, because
// being required is a matter for the field itself.
void TNFSeW_PadraoNacional::AlertarSeNaoNumerico(std::string_view Tag, std::string_view Valor) {
  const std::string v = Trim(Valor);
  if (!v.empty() && !StrIsNumber(v)) wAlerta("#1", Tag, "", std::string(kConteudoInvalido) + " [" + v + "]");
}

// Turns the description into the text the XML carries. The typed mark is replaced first, then the
// real line breaks are brought to the same form, and the filter for accents and spaces comes last,
// on the final breaks. With mark ";" and break "|", "a;b" becomes "a|b".
std::string TNFSeW_PadraoNacional::DescricaoDaDps(std::string_view ADescricao, std::string_view AMarca,
                                                  std::string_view AQuebra, bool ARetirarAcentos,
                                                  bool ARetirarEspacos) {
  std::string d(ADescricao);
  // Without a mark there is nothing to search for. With a mark but an empty break, the mark is
  // simply removed.
  if (!AMarca.empty()) d = FastStringReplace(d, AMarca, AQuebra, rfReplaceAll);
  // An empty break leaves the line breaks of the text as they are at this step.
  if (!AQuebra.empty()) d = ChangeLineBreak(d, AQuebra);
  return FiltrarTextoXML(ARetirarEspacos, d, ARetirarAcentos, true, AQuebra);
}

// The key has 42 positions: municipality 7, kind of registration 1, document 14, series 5 and
// number 15. Municipality 1234567, CPF 12345678901, series 1 and number 0025 give 1234567, 1,
// 00012345678901, 00001 and 000000000000025, joined without separators.
std::string TNFSeW_PadraoNacional::GerarChaveDPS(std::string_view AcMun, std::string_view ACNPJCPF,
                                                 std::string_view ASerie, std::string_view ANumero) {
  // Letters are kept besides digits, so an alphanumeric CNPJ enters the key whole while dots,
  // slashes and hyphens go.
  const std::string documento = OnlyAlphaNum(ACNPJCPF);
  // Eleven digits make a CPF, kind "1". Everything else is treated as a CNPJ, kind "2", including
  // eleven characters with a letter among them and an empty document.
  const std::string tipoInscricao = documento.size() == 11 && StrIsNumber(documento) ? "1" : "2";
  return Poem_Zeros(AcMun, 7) + tipoInscricao + PadLeft(documento, 14, U'0') + Poem_Zeros(ASerie, 5) +
         Poem_Zeros(NumeroDPS(ANumero), 15);
}

// The municipality and the document are the provider's even when the taker or the intermediary
// issues the DPS, whereas cLocEmi follows the issuer.
std::string TNFSeW_PadraoNacional::ChaveDPS(const TNFSe& ANFSe) {
  return GerarChaveDPS(ANFSe.Prestador.Endereco.CodigoMunicipio, ANFSe.Prestador.IdentificacaoPrestador.CpfCnpj,
                       ANFSe.IdentificacaoRps.Serie, ANFSe.IdentificacaoRps.Numero);
}

// The prefix makes 45 characters of the 42 of the key. GerarXml stores the result in the invoice,
// where GerarXMLInfDps picks it up.
std::string TNFSeW_PadraoNacional::IdDPS(const TNFSe& ANFSe) { return "DPS" + ChaveDPS(ANFSe); }

// Returns true whenever it reaches its end, alerts or not, so the caller has to read the lists to
// know what was found. A missing invoice or provider throws.
bool TNFSeW_PadraoNacional::GerarXml() {
  // The namespace, the identifier attribute and the regime codes come from the provider.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_PadraoNacional.GerarXml: NFSe ou provedor não informado");
  // Runs before the length option is set, so that the setting below is the one in force while the
  // nodes are written.
  Configuracao();
  // The lengths below are those of the official schemas: a longer value is refused.
  Opcoes().TamanhoExcedido = teErro;
  // The lists and the document are emptied before the checks: a second call would otherwise mix
  // its alerts with the earlier ones, and clearing later would lose the new ones.
  ListaDeAlertas.clear();
  ListaDeErros.clear();
  Document().Clear();
  auto alertar = [this](const std::string& ALinha) {
    // Splits at the first ": ", so "toma/xNome: o tomador..." gives the tag "toma/xNome" and the
    // rest as description. Lines from the checks must keep that separator and have no earlier one
    // inside the path.
    const size_t p = ALinha.find(": ");
    wAlerta("#1", ALinha.substr(0, p), "", ALinha.substr(p + 2));
  };
  // Both checks run before the tree is built and do not prevent it: the XML is produced even with
  // findings, for the caller to judge.
  for (const std::string& fora : ConteudoForaDoLeiaute()) alertar(fora);
  for (const std::string& ausente : ConteudoNaoLevado()) alertar(ausente);

  const std::string versao = VersaoNFSeToStr(VersaoNFSe);
  const TNFSe& n = *NFSe;
  // Must precede GerarXMLInfDps, which writes this value as an attribute. It changes the caller's
  // invoice, and n sees the change because it refers to the same object.
  NFSe->InfID.ID = IdDPS(n);

  auto raiz = CreateElement("DPS");
  raiz->SetAttribute("versao", versao);
  const std::string& ns = FPAOwner()->GetConfigMsgDados().LoteRps().xmlns;
  // Without a configured namespace the root is left without one and the prefix is not applied.
  if (!ns.empty()) raiz->SetNamespace(ns, PrefixoPadrao);
  // The document takes over the root here, so raiz is empty afterwards and the returned pointer
  // has to be used to append below it.
  TVexaXmlNode* root = Document().SetRootElement(std::move(raiz));
  root->AppendChild(GerarXMLInfDps());
  return true;
}

// ---------------------------------------------------------------------------
// Identification

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLInfDps() {
  const TNFSe& n = *NFSe;
  auto r = CreateElement("infDPS");
  const std::string& Identificador = FPAOwner()->GetConfigGeral().Identificador;
  // The provider decides the name of the identifier attribute; with an empty name no attribute is
  // written.
  if (!Identificador.empty()) r->SetAttribute(Identificador, n.InfID.ID);

  // In the AddNode calls the three numbers are the shortest and longest length and whether the
  // element is required: 1 for required, 0 for one that may be missing.
  r->AppendChild(AddNode(tcStr, "#1", "tpAmb", 1, 1, 1, TipoAmbienteToStr(Ambiente)));
  // The issuer's time with the legal offset of its municipality at that moment (the
  // component's, else the provider's), whatever the machine's zone; an offset set by
  // hand wins. An unset date is an empty value.
  const bool semData = static_cast<int64_t>(n.DataEmissao) == 0;
  // The municipality set on the component wins over the provider's. If neither gives a number the
  // value is 0, and the UF passed along is what remains to find the offset.
  const int municipio = CodMunEmit != 0 ? CodMunEmit : StrToIntDef(n.Prestador.Endereco.CodigoMunicipio, 0);
  // The required 25 characters are 19 of date and time followed by 6 of offset, such as "-03:00".
  // Without a date no offset is added either, so the element does not hold an offset alone.
  const std::string dhEmi = semData ? std::string()
                                    : DateTimeTodh(n.DataEmissao) + GetUTCMunicipio(TimeZoneConf(), municipio,
                                                                                    n.Prestador.Endereco.UF,
                                                                                    n.DataEmissao);
  r->AppendChild(AddNode(tcStr, "#1", "dhEmi", 25, 25, 1, dhEmi, "Data de emissão"));
  r->AppendChild(AddNode(tcStr, "#1", "verAplic", 1, 20, 1, n.verAplic));
  r->AppendChild(AddNode(tcInt, "#1", "serie", 1, 5, 1, n.IdentificacaoRps.Serie));
  r->AppendChild(AddNode(tcStr, "#1", "nDPS", 1, 15, 1, NumeroDPS(n.IdentificacaoRps.Numero)));
  // The key carries series and number as written: a series that is no number is
  // refused ("serie" is an integer field), a number that holds other than digits alerts.
  AlertarSeNaoNumerico("serie", n.IdentificacaoRps.Serie);
  // Tests the number as typed, not the form NumeroDPS gives.
  AlertarSeNaoNumerico("nDPS", n.IdentificacaoRps.Numero);
  r->AppendChild(AddNode(tcDat, "#1", "dCompet", 10, 10, 1, Data(n.Competencia)));
  r->AppendChild(AddNode(tcStr, "#1", "tpEmit", 1, 1, 1, tpEmitToStr(n.tpEmit)));
  // Exists only from 1.01 on, and stays optional because most issuers have no reason to state.
  if (!Leiaute100()) r->AppendChild(AddNode(tcStr, "#1", "cMotivoEmisTI", 1, 1, 0, cMotivoEmisTIToStr(n.cMotivoEmisTI)));
  // The place of issue follows whoever issues the DPS: the taker's municipality, the
  // intermediary's, or the provider's for any other value.
  const std::string& cLocEmi = n.tpEmit == teTomador         ? n.Tomador.Endereco.CodigoMunicipio
                               : n.tpEmit == teIntermediario ? n.Intermediario.Endereco.CodigoMunicipio
                                                             : n.Prestador.Endereco.CodigoMunicipio;
  r->AppendChild(AddNode(tcStr, "#1", "cLocEmi", 7, 7, 1, cLocEmi));

  // The schema fixes this sequence. The replacement, the taker and the intermediary come back as
  // nullptr when the invoice does not state them.
  r->AppendChild(GerarXMLSubstituicao());
  r->AppendChild(GerarXMLPrestador());
  r->AppendChild(GerarXMLTomador());
  r->AppendChild(GerarXMLIntermediario());
  r->AppendChild(GerarXMLServico());
  r->AppendChild(GerarXMLValores());

  // Closes the DPS, after the values. In 1.00 the group does not exist, and data for it has
  // already become an alert.
  if (!Leiaute100() && TemIBSCBS(n.IBSCBS)) r->AppendChild(GerarXMLIBSCBS(n.IBSCBS));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLSubstituicao() {
  const TSubstituicao& s = NFSe->subst;
  // The key of the replaced document decides: a reason stated without a key is not written.
  if (s.chSubstda.empty()) return nullptr;
  auto r = CreateElement("subst");
  r->AppendChild(AddNode(tcStr, "#1", "chSubstda", 1, 50, 1, s.chSubstda));
  r->AppendChild(AddNode(tcStr, "#1", "cMotivo", 2, 2, 1, cMotivoToStr(s.cMotivo)));
  r->AppendChild(AddNode(tcStr, "#1", "xMotivo", 15, 255, 0, s.xMotivo));
  return r;
}

// ---------------------------------------------------------------------------
// Parties

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLPessoa(std::string_view Tag,
                                                                    const TIdentificacao& Identificacao,
                                                                    const std::string& RazaoSocial,
                                                                    std::unique_ptr<TVexaXmlNode> End,
                                                                    const TContato& Contato, bool NomeObrigatorio) {
  // Common body of the prest, toma, interm and fornec groups. The address arrives already built,
  // because the parties differ in when they have one and in how a foreign one is recognised; a
  // null End means no address.
  auto r = CreateElement(Tag);
  AnexarIdentificacao(*r, Identificacao.CpfCnpj, Identificacao.Nif, Identificacao.cNaoNIF);
  r->AppendChild(AddNode(tcStr, "#1", "CAEPF", 1, 14, 0, Identificacao.CAEPF));
  r->AppendChild(AddNode(tcStr, "#1", "IM", 1, 15, 0, Identificacao.InscricaoMunicipal));
  // The name is optional only for the provider. The other callers ask for it, so an empty one
  // shows up as a fault of a required field.
  r->AppendChild(AddNode(tcStr, "#1", "xNome", 1, 300, NomeObrigatorio ? 1 : 0, RazaoSocial));
  // Ownership of the address passes to the group here; End must not be used afterwards.
  r->AppendChild(std::move(End));
  // The schema takes the telephone as digits only.
  r->AppendChild(AddNode(tcStr, "#1", "fone", 6, 20, 0, OnlyNumber(Contato.Telefone)));
  r->AppendChild(AddNode(tcStr, "#1", "email", 1, 80, 0, Contato.Email));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLPrestador() {
  const TDadosPrestador& p = NFSe->Prestador;
  auto r =
      GerarXMLPessoa("prest", p.IdentificacaoPrestador, p.RazaoSocial, GerarXMLEnderecoPrestador(), p.Contato, false);
  // Appended after the common elements, because the schema places the tax regime at the end of the
  // provider's group.
  r->AppendChild(GerarXMLRegimeTributacaoPrestador());
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLEnderecoPrestador() {
  const TEndereco& e = NFSe->Prestador.Endereco;
  // A provider that issues its own DPS sends no address; it is written only when another party
  // issues and a street is given.
  if (NFSe->tpEmit == tePrestador || e.Endereco.empty()) return nullptr;
  // The true argument makes the national part depend on the CEP in 1.00, a condition the other
  // parties do not have.
  return GerarXMLEndereco(e, true);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLRegimeTributacaoPrestador() {
  const TNFSe& n = *NFSe;
  auto r = CreateElement("regTrib");
  // Required: when the situation was not stated, the gap has already been reported by
  // CodigosDoGrupo.
  r->AppendChild(AddNode(tcStr, "#1", "opSimpNac", 1, 1, 1, OptanteSNToStr(n.OptanteSN),
                         "Indicador do Optante pelo Simples Nacional"));
  // Optional: only the regime the caller stated (raNenhum has no code).
  if (n.OptanteSN == osnOptanteMEEPP)
    r->AppendChild(AddNode(tcStr, "#1", "regApTribSN", 1, 1, 0, RegimeApuracaoSNToStr(n.RegimeApuracaoSN)));
  // A regime without a code of the version is an empty element (and the provider sends
  // no such DPS).
  std::string regime = FPAOwner()->RegimeEspecialTributacaoToStr(n.RegimeEspecialTributacao);
  // For example, code "9" in 1.00 is emptied here, so a code unknown to the schema does not reach
  // the XML.
  if (!CodigoRegimeDaVersao(regime, VersaoNFSe)) regime.clear();
  r->AppendChild(AddNode(tcStr, "#1", "regEspTrib", 1, 1, 1, regime, "Regime Especial de Tributação do ISSQN"));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLTomador() {
  const TDadosTomador& t = NFSe->Tomador;
  // Uses the same list as the check for a missing name, so the taker that is reported and the
  // taker that is written are always the same one.
  if (!PessoaIdentificada(t.IdentificacaoTomador, t.RazaoSocial, t.Contato, &t.Endereco)) return nullptr;
  return GerarXMLPessoa("toma", t.IdentificacaoTomador, t.RazaoSocial, GerarXMLEnderecoTomador(), t.Contato, true);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLEnderecoTomador() {
  const TDadosTomador& t = NFSe->Tomador;
  return GerarXMLEnderecoPessoa(t.Endereco, t.TomadorExterior == snSim);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLIntermediario() {
  const TDadosIntermediario& i = NFSe->Intermediario;
  if (!PessoaIdentificada(i.Identificacao, i.RazaoSocial, i.Contato, &i.Endereco)) return nullptr;
  return GerarXMLPessoa("interm", i.Identificacao, i.RazaoSocial, GerarXMLEnderecoIntermediario(), i.Contato, true);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLEnderecoIntermediario() {
  return GerarXMLEnderecoPessoa(NFSe->Intermediario.Endereco);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLEnderecoPessoa(const TEndereco& Endereco,
                                                                            bool Exterior) {
  // An address with its street is kept even without a place (as version 1.00 takes it).
  if (Endereco.CodigoMunicipio.empty() && Endereco.CodigoPais == 0 && Trim(Endereco.Endereco).empty())
    return nullptr;
  // The CEP is not a condition for these parties, hence false.
  return GerarXMLEndereco(Endereco, false, Exterior);
}

// Writes the foreign part, the national part or neither, then the street. No place at all gives
// neither. A foreign mark gives endExt. Otherwise endNac follows, except for a provider address
// without CEP in 1.00, where it is left out because its CEP would be empty.
std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLEndereco(const TEndereco& Endereco, bool ExigirCEP,
                                                                      bool Exterior) {
  auto r = CreateElement("end");
  // Version 1.00 takes an address without its national or foreign part; 1.01 does not
  // (ConteudoForaDoLeiaute lists such an address: no DPS of 1.01 goes out with one).
  // An address that names no place has neither part.
  const bool semLocal = EnderecoSemLocal(Endereco, Exterior);
  // The missing place is tested first, since EnderecoPessoaNoExterior takes an absent municipality
  // as abroad and would produce an endExt with nothing to say.
  if (!semLocal && EnderecoPessoaNoExterior(Endereco, Exterior))
    r->AppendChild(GerarXMLEnderecoExterior(Endereco));
  else if (!semLocal && (!ExigirCEP || !Endereco.CEP.empty() || !Leiaute100()))
    r->AppendChild(GerarXMLEnderecoNacional(Endereco));
  // The street goes in whatever the choice above was, and after it, as the schema orders.
  AnexarLogradouro(*r, Endereco.Endereco, Endereco.Numero, Endereco.Complemento, Endereco.Bairro);
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLEnderecoNacional(const TEndereco& Endereco) {
  auto r = CreateElement("endNac");
  r->AppendChild(AddNode(tcStr, "#1", "cMun", 7, 7, 1, Endereco.CodigoMunicipio));
  // Reduced to digits, so "12345-678" fills the eight positions exactly.
  r->AppendChild(AddNode(tcStr, "#1", "CEP", 8, 8, 1, OnlyNumber(Endereco.CEP)));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLEnderecoExterior(const TEndereco& Endereco) {
  auto r = CreateElement("endExt");
  // No country is no country: never "ZZ" (and the provider sends no such DPS).
  const std::string pais = Endereco.CodigoPais != 0 ? CodIBGEPaisToSiglaISO2(Endereco.CodigoPais) : std::string();
  r->AppendChild(AddNode(tcStr, "#1", "cPais", 2, 2, 1, pais));
  // The postal code, city and region go as typed. Foreign postal codes may hold letters, so this
  // one is not cut down to digits like a CEP.
  AnexarEnderecoExterior(*r, Endereco.CEP, Endereco.xMunicipio, Endereco.UF);
  return r;
}

// ---------------------------------------------------------------------------
// Service

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLServico() {
  // The order below is the schema's. Place and code of service are always present; the other
  // groups return nullptr when the invoice or the version does not call for them.
  auto r = CreateElement("serv");
  r->AppendChild(GerarXMLLocalPrestacao());
  r->AppendChild(GerarXMLCodigoServico());
  r->AppendChild(GerarXMLComercioExterior());
  r->AppendChild(GerarXMLLocacaoSubLocacao());
  r->AppendChild(GerarXMLObra());
  r->AppendChild(GerarXMLAtividadeEvento());
  r->AppendChild(GerarXMLExploracaoRodoviaria());
  r->AppendChild(GerarXMLInformacoesComplementares());
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLLocalPrestacao() {
  const TDadosServico& s = NFSe->Servico;
  auto r = CreateElement("locPrest");
  // The place is a municipality or a country, not both. A stated municipality wins, and the
  // country is used only when there is none.
  if (!s.CodigoMunicipio.empty())
    r->AppendChild(AddNode(tcStr, "#1", "cLocPrestacao", 7, 7, 1, s.CodigoMunicipio));
  else
    r->AppendChild(AddNode(tcStr, "#1", "cPaisPrestacao", 2, 2, 1, CodIBGEPaisToSiglaISO2(s.CodigoPais)));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLCodigoServico() {
  const TDadosServico& s = NFSe->Servico;
  auto r = CreateElement("cServ");
  r->AppendChild(AddNode(tcStr, "#1", "cTribNac", 6, 6, 1, s.ItemListaServico));
  // Optional, unlike the national code before it, since not every service has a municipal code of
  // its own.
  r->AppendChild(AddNode(tcStr, "#1", "cTribMun", 3, 3, 0, s.CodigoTributacaoMunicipio));
  // A line break typed as such is a line break too: the reader gives every "|" back
  // as CR LF, so the description written again keeps its lines. Its length is that of
  // the text carried.
  const std::string descricao = DescricaoDaDps(s.Discriminacao, MarcaQuebraDeLinha, QuebraDeLinhaProvedor(),
                                               Opcoes().RetirarAcentos, Opcoes().RetirarEspacos);
  r->AppendChild(AddNode(tcStr, "#1", "xDescServ", 1, 2000, 1, descricao));
  r->AppendChild(AddNode(tcStr, "#1", "cNBS", 9, 9, 0, s.CodigoNBS));
  r->AppendChild(AddNode(tcStr, "#1", "cIntContrib", 1, 20, 0, s.CodigoInterContr));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLComercioExterior() {
  const TComExterior& c = NFSe->Servico.comExt;
  // The amount in foreign currency decides for the whole group: at zero or below nothing is
  // written, even if the mode or the currency is filled in.
  if (c.vServMoeda <= 0) return nullptr;
  auto r = CreateElement("comExt");
  // The code depends on the version, so a mode may have none in one of them; CodigosDoGrupo
  // reports that under the same condition.
  r->AppendChild(AddNode(tcStr, "#1", "mdPrestacao", 1, 1, 1, mdPrestacaoToStr(c.mdPrestacao, VersaoNFSe)));
  r->AppendChild(AddNode(tcStr, "#1", "vincPrest", 1, 1, 1, vincPrestToStr(c.vincPrest)));
  r->AppendChild(AddNode(tcInt, "#1", "tpMoeda", 3, 3, 1, c.tpMoeda));
  r->AppendChild(AddNode(tcDe2, "#1", "vServMoeda", 1, 15, 1, c.vServMoeda));
  r->AppendChild(AddNode(tcStr, "#1", "mecAFComexP", 2, 2, 1, mecAFComexPToStr(c.mecAFComexP)));
  r->AppendChild(AddNode(tcStr, "#1", "mecAFComexT", 2, 2, 1, mecAFComexTToStr(c.mecAFComexT)));
  r->AppendChild(AddNode(tcStr, "#1", "movTempBens", 1, 1, 1, MovTempBensToStr(c.movTempBens)));
  r->AppendChild(AddNode(tcStr, "#1", "nDI", 1, 12, 0, c.nDI));
  r->AppendChild(AddNode(tcStr, "#1", "nRE", 1, 12, 0, c.nRE));
  r->AppendChild(AddNode(tcInt, "#1", "mdic", 1, 1, 1, c.mdic));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLLocacaoSubLocacao() {
  const TLocacao& l = NFSe->Servico.Locacao;
  // The extension decides whether there is a rental. In 1.01 it is left out, and
  // ConteudoForaDoLeiaute has told the user so.
  if (l.extensao.empty() || !Leiaute100()) return nullptr;
  auto r = CreateElement("lsadppu");
  r->AppendChild(AddNode(tcStr, "#1", "categ", 1, 1, 1, categToStr(l.categ)));
  r->AppendChild(AddNode(tcStr, "#1", "objeto", 1, 1, 1, objetoToStr(l.objeto)));
  r->AppendChild(AddNode(tcStr, "#1", "extensao", 1, 5, 1, l.extensao));
  r->AppendChild(AddNode(tcInt, "#1", "nPostes", 1, 6, 1, l.nPostes));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLObra() {
  const TDadosConstrucaoCivil& c = NFSe->ConstrucaoCivil;
  // 1.00: one of inscImobFisc, cObra and the address; 1.01: inscImobFisc beside one of
  // cObra and the address.
  std::unique_ptr<TVexaXmlNode> inscricao;
  // Built first because the choice of the location below depends on whether the registration
  // exists in 1.00.
  if (!c.inscImobFisc.empty()) inscricao = AddNode(tcStr, "#1", "inscImobFisc", 1, 30, 1, c.inscImobFisc);
  std::unique_ptr<TVexaXmlNode> local;
  // With a registration in 1.00 the code and the address are ignored. Otherwise the code of the
  // work wins over its address, and GerarXMLEnderecoObra may still return nullptr when neither is
  // given.
  if (!inscricao || !Leiaute100())
    local = !c.CodigoObra.empty() ? AddNode(tcStr, "#1", "cObra", 1, 30, 1, c.CodigoObra) : GerarXMLEnderecoObra();
  // With nothing to identify the work, the group is left out instead of being written empty.
  if (!inscricao && !local) return nullptr;
  auto r = CreateElement("obra");
  r->AppendChild(std::move(inscricao));
  r->AppendChild(std::move(local));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLEnderecoObra() {
  const TEndereco& e = NFSe->ConstrucaoCivil.Endereco;
  if (!EnderecoLocalInformado(e)) return nullptr;
  return GerarXMLEnderecoLocal(e);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLAtividadeEvento() {
  const TEvento& e = NFSe->Servico.Evento;
  // The name of the event decides whether the group exists; dates or an address without it are not
  // written.
  if (e.xNome.empty()) return nullptr;
  const bool v100 = Leiaute100();
  auto r = CreateElement("atvEvento");
  // Only the element names change with the version: "desc" and "id" in 1.00 are "xNome" and
  // "idAtvEvt" in 1.01, filled from the same fields.
  r->AppendChild(AddNode(tcStr, "#1", v100 ? "desc" : "xNome", 1, 255, 1, e.xNome));
  r->AppendChild(AddNode(tcDat, "#1", "dtIni", 10, 10, 1, Data(e.dtIni)));
  r->AppendChild(AddNode(tcDat, "#1", "dtFim", 10, 10, 1, Data(e.dtFim)));
  // Identifier or address, and the identifier wins. Without it the address is written even when
  // empty, because the group needs one of the two.
  if (!e.idAtvEvt.empty())
    r->AppendChild(AddNode(tcStr, "#1", v100 ? "id" : "idAtvEvt", 1, 30, 1, e.idAtvEvt));
  else
    r->AppendChild(GerarXMLEnderecoEvento());
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLEnderecoEvento() {
  return GerarXMLEnderecoLocal(NFSe->Servico.Evento.Endereco);
}

// The stated country settles it. Only without a country does the UF speak: one that has no state
// code means abroad, and an empty one is taken as Brazil.
bool TNFSeW_PadraoNacional::EnderecoLocalNoExterior(const TEndereco& Endereco) {
  if (Endereco.CodigoPais != 0) return Endereco.CodigoPais != kCodigoPaisBrasil;
  const std::string uf = UpperCase(Trim(Endereco.UF));
  return !uf.empty() && UFtoCUF(uf) < 0;
}

// For works and events, whose address differs from a person's: in Brazil the CEP stands directly
// under "end", with no municipality, and abroad endExt carries no country.
std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLEnderecoLocal(const TEndereco& Endereco) {
  auto r = CreateElement("end");
  if (EnderecoLocalNoExterior(Endereco)) {
    auto ext = CreateElement("endExt");
    AnexarEnderecoExterior(*ext, Endereco.CEP, Endereco.xMunicipio, Endereco.UF);
    r->AppendChild(std::move(ext));
  } else {
    r->AppendChild(AddNode(tcStr, "#1", "CEP", 8, 8, 1, OnlyNumber(Endereco.CEP)));
  }
  // Street, number, complement and district close the address in both cases.
  AnexarLogradouro(*r, Endereco.Endereco, Endereco.Numero, Endereco.Complemento, Endereco.Bairro);
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLExploracaoRodoviaria() {
  const TExplRod& e = NFSe->Servico.ExplRod;
  // At least one axle is what makes the group exist, and only in 1.00; in 1.01 the data has become
  // an alert instead.
  if (e.nEixos < 1 || !Leiaute100()) return nullptr;
  auto r = CreateElement("explRod");
  r->AppendChild(AddNode(tcStr, "#1", "categVeic", 2, 2, 1, categVeicToStr(e.categVeic)));
  r->AppendChild(AddNode(tcInt, "#1", "nEixos", 1, 2, 1, e.nEixos));
  r->AppendChild(AddNode(tcStr, "#1", "rodagem", 1, 1, 1, rodagemToStr(e.rodagem)));
  r->AppendChild(AddNode(tcStr, "#1", "sentido", 1, 3, 1, e.sentido));
  r->AppendChild(AddNode(tcStr, "#1", "placa", 7, 7, 1, e.placa));
  r->AppendChild(AddNode(tcStr, "#1", "codAcessoPed", 10, 10, 1, e.codAcessoPed));
  r->AppendChild(AddNode(tcStr, "#1", "codContrato", 4, 4, 1, e.codContrato));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLInformacoesComplementares() {
  const TinfoCompl& i = NFSe->Servico.infoCompl;
  // All three elements are optional, so this test keeps an empty group out when none is filled.
  if (i.idDocTec.empty() && i.docRef.empty() && i.xInfComp.empty()) return nullptr;
  auto r = CreateElement("infoCompl");
  r->AppendChild(AddNode(tcStr, "#1", "idDocTec", 1, 40, 0, i.idDocTec));
  r->AppendChild(AddNode(tcStr, "#1", "docRef", 1, 255, 0, i.docRef));
  r->AppendChild(AddNode(tcStr, "#1", "xInfComp", 1, 2000, 0, i.xInfComp));
  return r;
}

// ---------------------------------------------------------------------------
// Values

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLValores() {
  // Service value, discounts, deductions and taxes, in schema order. Discounts and deductions may
  // come back as nullptr; the other two are always written.
  auto r = CreateElement("valores");
  r->AppendChild(GerarXMLServicoPrestado());
  r->AppendChild(GerarXMLDescontos());
  r->AppendChild(GerarXMLDeducoes());
  r->AppendChild(GerarXMLTributacao());
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLServicoPrestado() {
  const TValores& v = NFSe->Servico.Valores;
  auto r = CreateElement("vServPrest");
  // Optional, so an amount received that was not stated need not appear, unlike the service value
  // that follows.
  r->AppendChild(AddNode(tcDe2, "#1", "vReceb", 1, 15, 0, v.ValorRecebido));
  // Both schema versions require the service value, so a zero is written as "0.00".
  r->AppendChild(AddNode(tcDe2, "#1", "vServ", 1, 15, 1, v.ValorServicos));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLDescontos() {
  const TValores& v = NFSe->Servico.Valores;
  // A discount is written as stated, a negative one too (the schema refuses it, naming
  // the element, as every negative amount of the DPS); none is no group.
  if (CompararValores(v.DescontoIncondicionado, 0) == 0 && CompararValores(v.DescontoCondicionado, 0) == 0)
    return nullptr;
  // Reached when at least one discount is other than zero; the one that is zero is optional inside
  // the group.
  auto r = CreateElement("vDescCondIncond");
  r->AppendChild(AddNode(tcDe2, "#1", "vDescIncond", 1, 15, 0, v.DescontoIncondicionado));
  r->AppendChild(AddNode(tcDe2, "#1", "vDescCond", 1, 15, 0, v.DescontoCondicionado));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLDeducoes() {
  const TValores& v = NFSe->Servico.Valores;
  std::unique_ptr<TVexaXmlNode> filho;
  // Exactly one form is used. Documents come in only when neither rate nor value is positive; then
  // the rate wins over the value. With a rate of 10 and a value of 50, pDR carries 10.00 and the
  // 50 is not written.
  if (DocumentosDeducaoEscritos(v))
    filho = GerarXMLDocDeducoes();
  else if (v.AliquotaDeducoes > 0)
    filho = AddNode(tcDe2, "#1", "pDR", 1, 5, 1, v.AliquotaDeducoes);
  else
    filho = AddNode(tcDe2, "#1", "vDR", 1, 15, 1, v.ValorDeducoes);
  // Happens when there is no rate, no value and no document either: no deduction, so no group.
  if (!filho) return nullptr;
  auto r = CreateElement("vDedRed");
  r->AppendChild(std::move(filho));
  return r;
}

// Also asked by the checks, so that they complain about documents only when those go into the XML.
// It does not look at whether any document exists.
bool TNFSeW_PadraoNacional::DocumentosDeducaoEscritos(const TValores& Valores) {
  return Valores.AliquotaDeducoes <= 0 && Valores.ValorDeducoes <= 0;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLDocDeducoes() {
  if (NFSe->Servico.Valores.DocDeducao.Count() == 0) return nullptr;
  auto r = CreateElement("documentos");
  auto docs = GerarXMLListaDocDeducoes();
  const size_t quantos = docs.size();
  for (auto& d : docs) r->AppendChild(std::move(d));
  // With 1001 documents all 1001 are in the XML and the alert tells that the limit was passed;
  // nothing is cut.
  if (quantos > static_cast<size_t>(kMaximoDocDeducao))
    wAlerta("#1", "docDedRed", "", std::string(kMaximoOcorrencias) + std::to_string(kMaximoDocDeducao));
  return r;
}

// Builds one node per document, in the order of the collection. The position is passed on to the
// helpers, which read the same item again from the invoice.
std::vector<std::unique_ptr<TVexaXmlNode>> TNFSeW_PadraoNacional::GerarXMLListaDocDeducoes() {
  const TDocDeducaoCollection& lista = NFSe->Servico.Valores.DocDeducao;
  std::vector<std::unique_ptr<TVexaXmlNode>> r;
  r.reserve(static_cast<size_t>(lista.Count()));
  for (int i = 0; i < lista.Count(); ++i) {
    const TDocDeducaoCollectionItem& d = *lista.Items(i);
    auto doc = CreateElement("docDedRed");
    // At most one reference, the first that is filled.
    if (!d.chNFSe.empty())
      doc->AppendChild(AddNode(tcStr, "#1", "chNFSe", 50, 50, 1, d.chNFSe));
    else if (!d.chNFe.empty())
      doc->AppendChild(AddNode(tcStr, "#1", "chNFe", 44, 44, 1, d.chNFe));
    else if (!d.NFSeMun.cMunNFSeMun.empty())
      doc->AppendChild(GerarXMLNFSeMunicipio(i));
    else if (!d.NFNFS.nNFS.empty())
      doc->AppendChild(GerarXMLNFNFS(i));
    else if (!d.nDocFisc.empty())
      doc->AppendChild(AddNode(tcStr, "#1", "nDocFisc", 1, 255, 1, d.nDocFisc));
    else  // the schema needs one: without any, an empty nDoc (and the provider sends no such DPS)
      doc->AppendChild(AddNode(tcStr, "#1", "nDoc", 1, 255, 1, d.nDoc));
    // Required: a kind nobody stated leaves it without a valid value, and CodigosDoGrupo names the
    // document by its position.
    doc->AppendChild(AddNode(tcStr, "#1", "tpDedRed", 1, 2, 1, tpDedRedToStr(d.tpDedRed)));
    doc->AppendChild(AddNode(tcStr, "#1", "xDescOutDed", 1, 150, 0, d.xDescOutDed));
    doc->AppendChild(AddNode(tcDat, "#1", "dtEmiDoc", 10, 10, 1, Data(d.dtEmiDoc)));
    doc->AppendChild(AddNode(tcDe2, "#1", "vDedutivelRedutivel", 1, 15, 1, d.vDedutivelRedutivel));
    doc->AppendChild(AddNode(tcDe2, "#1", "vDeducaoReducao", 1, 15, 1, d.vDeducaoReducao));
    // Comes last in the document and is nullptr for a supplier without a name.
    doc->AppendChild(GerarXMLFornecedor(i));
    r.push_back(std::move(doc));
  }
  return r;
}

// Item counts from 0 and must lie within the collection. It is called only for a document whose
// municipality code is filled and that has no national key before it.
std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLNFSeMunicipio(int Item) {
  const TNFSeMun& m = NFSe->Servico.Valores.DocDeducao.Items(Item)->NFSeMun;
  auto r = CreateElement("NFSeMun");
  r->AppendChild(AddNode(tcStr, "#1", "cMunNFSeMun", 7, 7, 1, m.cMunNFSeMun));
  r->AppendChild(AddNode(tcStr, "#1", "nNFSeMun", 15, 15, 1, m.nNFSeMun));
  r->AppendChild(AddNode(tcStr, "#1", "cVerifNFSeMun", 1, 9, 1, m.cVerifNFSeMun));
  return r;
}

// Item counts from 0, as for the municipal invoice. This reference is used only when the ones with
// higher precedence are empty.
std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLNFNFS(int Item) {
  const TNFNFS& f = NFSe->Servico.Valores.DocDeducao.Items(Item)->NFNFS;
  auto r = CreateElement("NFNFS");
  r->AppendChild(AddNode(tcStr, "#1", "nNFS", 7, 7, 1, f.nNFS));
  r->AppendChild(AddNode(tcStr, "#1", "modNFS", 15, 15, 1, f.modNFS));
  r->AppendChild(AddNode(tcStr, "#1", "serieNFS", 1, 15, 1, f.serieNFS));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLFornecedor(int Item) {
  const TInfoPessoa& f = NFSe->Servico.Valores.DocDeducao.Items(Item)->fornec;
  // The name decides. A supplier that states other data without a name is not written here, and
  // ConteudoForaDoLeiaute reports it.
  if (f.RazaoSocial.empty()) return nullptr;
  return GerarXMLPessoa("fornec", f.Identificacao, f.RazaoSocial, GerarXMLEnderecoFornecedor(Item), f.Contato, true);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLEnderecoFornecedor(int Item) {
  return GerarXMLEnderecoPessoa(NFSe->Servico.Valores.DocDeducao.Items(Item)->fornec.Endereco);
}

// ---------------------------------------------------------------------------
// Taxes

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLTributacao() {
  // The municipal part and the totals are always written; the federal part is there only with a
  // positive amount or rate.
  auto r = CreateElement("trib");
  r->AppendChild(GerarXMLTributacaoMunicipal());
  r->AppendChild(GerarXMLTributacaoFederal());
  r->AppendChild(GerarXMLTotalTributos());
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLTributacaoMunicipal() {
  const TtribMun& t = NFSe->Servico.Valores.tribMun;
  auto r = CreateElement("tribMun");
  r->AppendChild(AddNode(tcStr, "#1", "tribISSQN", 1, 1, 1, tribISSQNToStr(t.tribISSQN, VersaoNFSe)));
  // The country of the result is written only when stated, as 0 means none.
  if (t.cPaisResult > 0)
    r->AppendChild(AddNode(tcStr, "#1", "cPaisResult", 2, 2, 1, CodIBGEPaisToSiglaISO2(t.cPaisResult)));
  // The next three elements are the same in both versions but stand in different places, so
  // lambdas create them and each branch calls them in its own order.
  auto imunidade = [&] {
    // The kind of immunity is written only when the taxation is immunity; one filled in beside
    // another taxation is ignored.
    return t.tribISSQN == tiImunidade ? AddNode(tcStr, "#1", "tpImunidade", 1, 1, 0, tpImunidadeToStr(t.tpImunidade))
                                      : nullptr;
  };
  auto retencao = [&] { return AddNode(tcStr, "#1", "tpRetISSQN", 2, 2, 1, tpRetISSQNToStr(t.tpRetISSQN)); };
  auto aliquota = [&] { return AddNode(tcDe2, "#1", "pAliq", 1, 3, 0, t.pAliq); };
  // 1.00 wants benefit, suspension, immunity, rate, withholding; 1.01 wants immunity, suspension,
  // benefit, withholding, rate. The schema checks the sequence, so the branches cannot be merged.
  if (Leiaute100()) {
    r->AppendChild(GerarXMLBeneficioMunicipal());
    r->AppendChild(GerarXMLExigibilidadeSuspensa());
    r->AppendChild(imunidade());
    r->AppendChild(aliquota());
    r->AppendChild(retencao());
  } else {
    r->AppendChild(imunidade());
    r->AppendChild(GerarXMLExigibilidadeSuspensa());
    r->AppendChild(GerarXMLBeneficioMunicipal());
    r->AppendChild(retencao());
    r->AppendChild(aliquota());
  }
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLBeneficioMunicipal() {
  const TtribMun& t = NFSe->Servico.Valores.tribMun;
  // The benefit number brings the group in; a reduction stated without it is not written.
  if (t.nBM.empty()) return nullptr;
  auto r = CreateElement("BM");
  if (Leiaute100()) r->AppendChild(AddNode(tcStr, "#1", "tpBM", 1, 1, 1, tpBMToStr(t.tpBM, VersaoNFSe)));
  r->AppendChild(AddNode(tcStr, "#1", "nBM", 14, 14, 1, t.nBM));
  // A reduction in value wins over one in percent. With neither stated the percentage is still
  // written as zero, since the group takes one of them.
  if (t.vRedBCBM > 0)
    r->AppendChild(AddNode(tcDe2, "#1", "vRedBCBM", 1, 15, 1, t.vRedBCBM));
  else
    r->AppendChild(AddNode(tcDe2, "#1", "pRedBCBM", 1, 5, 1, t.pRedBCBM));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLExigibilidadeSuspensa() {
  const TtribMun& t = NFSe->Servico.Valores.tribMun;
  // The process number brings the group in. A kind of suspension without it leaves no trace in the
  // XML.
  if (t.nProcesso.empty()) return nullptr;
  auto r = CreateElement("exigSusp");
  r->AppendChild(AddNode(tcStr, "#1", "tpSusp", 1, 1, 1, tpSuspToStr(t.tpSusp)));
  r->AppendChild(AddNode(tcStr, "#1", "nProcesso", 30, 30, 1, t.nProcesso));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLTributacaoFederal() {
  const TtribFed& f = NFSe->Servico.Valores.tribFed;
  // Only positive amounts or rates open the group. A CST or a kind of PIS/COFINS withholding by
  // itself does not.
  if (f.vRetCP <= 0 && f.vRetIRRF <= 0 && f.vRetCSLL <= 0 && f.vBCPisCofins <= 0 && f.pAliqPis <= 0 &&
      f.pAliqCofins <= 0 && f.vPis <= 0 && f.vCofins <= 0)
    return nullptr;
  auto r = CreateElement("tribFed");
  // May be nullptr: with only a withheld IRRF, for example, the group holds no PIS/COFINS part.
  r->AppendChild(GerarXMLTributacaoOutrosPisCofins());
  r->AppendChild(AddNode(tcDe2, "#1", "vRetCP", 1, 15, 0, f.vRetCP));
  r->AppendChild(AddNode(tcDe2, "#1", "vRetIRRF", 1, 15, 0, f.vRetIRRF));
  r->AppendChild(AddNode(tcDe2, "#1", "vRetCSLL", 1, 15, 0, f.vRetCSLL));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLTributacaoOutrosPisCofins() {
  const TtribFed& f = NFSe->Servico.Valores.tribFed;
  // The same PIS/COFINS fields as in the outer test, without the three withholdings, so this part
  // can be absent while tribFed exists. A field added here has to be added there too, or it would
  // not be reached.
  if (f.vBCPisCofins <= 0 && f.pAliqPis <= 0 && f.pAliqCofins <= 0 && f.vPis <= 0 && f.vCofins <= 0) return nullptr;
  auto r = CreateElement("piscofins");
  r->AppendChild(AddNode(tcStr, "#1", "CST", 2, 2, 1, CSTToStr(f.CST)));
  r->AppendChild(AddNode(tcDe2, "#1", "vBCPisCofins", 1, 15, 0, f.vBCPisCofins));
  r->AppendChild(AddNode(tcDe2, "#1", "pAliqPis", 1, 5, 0, f.pAliqPis));
  r->AppendChild(AddNode(tcDe2, "#1", "pAliqCofins", 1, 5, 0, f.pAliqCofins));
  r->AppendChild(AddNode(tcDe2, "#1", "vPis", 1, 15, 0, f.vPis));
  r->AppendChild(AddNode(tcDe2, "#1", "vCofins", 1, 15, 0, f.vCofins));
  // Optional: only the withholding the caller stated (trpcNenhum has no code).
  r->AppendChild(AddNode(tcStr, "#1", "tpRetPisCofins", 1, 1, 0, tpRetPisCofinsToStr(f.tpRetPisCofins)));
  return r;
}

// The totals always hold exactly one form, by precedence: amounts, then percentages, then the
// Simples Nacional percentage when indTotTrib is indSim, and last the indicator alone. If a
// federal amount of 10 stands beside percentages, only the amounts are written.
std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLTotalTributos() {
  const TtotTrib& t = NFSe->Servico.Valores.totTrib;
  auto r = CreateElement("totTrib");
  if (t.vTotTribFed > 0 || t.vTotTribEst > 0 || t.vTotTribMun > 0)
    r->AppendChild(GerarXMLValorTotalTributos());
  else if (t.pTotTribFed > 0 || t.pTotTribEst > 0 || t.pTotTribMun > 0)
    r->AppendChild(GerarXMLPercentualTotalTributos());
  else if (t.indTotTrib == indSim)
    r->AppendChild(AddNode(tcDe2, "#1", "pTotTribSN", 1, 5, 1, t.pTotTribSN));
  else
    r->AppendChild(AddNode(tcStr, "#1", "indTotTrib", 1, 1, 1, indTotTribToStr(t.indTotTrib)));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLValorTotalTributos() {
  const TtotTrib& t = NFSe->Servico.Valores.totTrib;
  auto r = CreateElement("vTotTrib");
  // All three are required. With only the federal total at 10 the group reads 10.00, 0.00 and
  // 0.00.
  r->AppendChild(AddNode(tcDe2, "#1", "vTotTribFed", 1, 15, 1, t.vTotTribFed));
  r->AppendChild(AddNode(tcDe2, "#1", "vTotTribEst", 1, 15, 1, t.vTotTribEst));
  r->AppendChild(AddNode(tcDe2, "#1", "vTotTribMun", 1, 15, 1, t.vTotTribMun));
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_PadraoNacional::GerarXMLPercentualTotalTributos() {
  const TtotTrib& t = NFSe->Servico.Valores.totTrib;
  auto r = CreateElement("pTotTrib");
  // One positive percentage is enough to get here, and the other two are then written as zero.
  r->AppendChild(AddNode(tcDe2, "#1", "pTotTribFed", 1, 5, 1, t.pTotTribFed));
  r->AppendChild(AddNode(tcDe2, "#1", "pTotTribEst", 1, 5, 1, t.pTotTribEst));
  r->AppendChild(AddNode(tcDe2, "#1", "pTotTribMun", 1, 5, 1, t.pTotTribMun));
  return r;
}

}  // namespace vexa
