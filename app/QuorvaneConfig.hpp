// The program's own settings file, "quorvane.conf" in the program's folder (INI text).
// It may hold logins, so it must be readable by its owner only (mode 0600 or stricter);
// a file that others may read or write is refused. Logins are empty by default.
//
//   [BancoDados]
//   Usuario=sa             login of the SQL Server named by the data-link file
//   DriverODBC=FreeTDS     ODBC driver name or library path
//   Codificacao=UTF-8      the encoding of the database's texts: UTF-8, or a single-byte
//                          code page (WINDOWS-1252, ISO-8859-1, ...)
//   [ServidorHospedado]
//   Host=                  host name of the hosted database server
//   IP=                    its IP address (the address connected to)
//   Usuario=
//   Senha=
//   [Bauhaus]              the Bauhaus REST service called directly by the program
//   HostHomologacao=api-nfse-homologacao.prefeituramoderna.com.br
//   HostProducao=api-nfse-{cidade}-{uf}.prefeituramoderna.com.br
//   [HTTPS]
//   ArquivoCA=             PEM file of further trusted authorities (besides the system's)
//   [FusoHorario]
//   Deslocamento=          "-04:00": the offset of every date the emitter writes; empty:
//                          the issuer's state's offset, whatever the machine's zone
//   [Schemas]
//   Validar=S              N: requests go out without the check against the schema files
//   [PadraoNacional]       what the national DPS needs of the PIS and the COFINS, which
//   CSTPisCofins=          the note does not hold: their tax situation code (2 digits)
//   BasePisCofins=         and the note's column holding their base (ValorServicos or
//                          BaseCalculo); both empty by default (a note with PIS or COFINS
//                          then stops on the national standard, naming them)
//   PercentualTributosSN=  the approximate taxes of the DPS (totTrib), in percent: of the
//                          Simples Nacional, for a branch optant ME/EPP;
//   PercentualTributosFederais=   federal, state and municipal, for a branch outside
//   PercentualTributosEstaduais=  the Simples Nacional (Lei 12.741/2012); all empty by
//   PercentualTributosMunicipais= default (a note of such a branch then stops, naming them)
//   ManterAcentos=N        S: the DPS's texts keep their accents (the national service
//                          takes UTF-8); N or empty: they go without, as in every layout
//
// The file is read by the rules of an installation's catalogue (TRegrasArquivoIni): each
// section once, each key once in its section, a comment a line of its own that begins with
// ';' (as in every INI file, a ';' later in a line is part of the value), only the sections
// and keys above. The whole file is read, and every line those rules would drop or misread,
// a section or a key the emitter does not read (a misspelling), a code or an address with a
// comment after it (a blank and a ';'; every key but the logins, the password and
// ArquivoCA) and a value the emitter cannot take (a Validar that is neither S nor N, ...)
// stop the start-up in one refusal that names the file and each line (both lines of a key
// written twice, and which of them holds a value). A key named like a secret is never
// quoted with its value.
//
// The Bauhaus hosts are "host" or "host:port"; in the production host {cidade} and {uf}
// stand for the branch's city name and state, lower-case.
#pragma once

#include <memory>
#include <string>

namespace vexa {
class TCatalogoIni;
}

namespace quorvane {

struct TQuorvaneConfig {
  std::string UsuarioBanco = "sa";
  std::string DriverODBC = "FreeTDS";
  // The encoding the database keeps its texts in, as iconv names it (checked: UTF-8 or a
  // single-byte code page).
  std::string CodificacaoBanco = "UTF-8";
  std::string HostServidorHospedado;
  std::string IPServidorHospedado;
  std::string UsuarioServidorHospedado;
  std::string SenhaServidorHospedado;
  std::string BauhausHostHomologacao = "api-nfse-homologacao.prefeituramoderna.com.br";
  std::string BauhausHostProducao = "api-nfse-{cidade}-{uf}.prefeituramoderna.com.br";
  std::string ArquivoCA;
  // The offset set by hand ("-04:00", checked); empty: the issuer's state's.
  std::string DeslocamentoFusoHorario;
  // Requests are checked against the provider's schema files before they go out
  // ([Schemas] Validar: "S" or empty leaves it on, "N" turns it off).
  bool ValidarSchemas = true;
  // The PIS/COFINS of the national DPS ([PadraoNacional]): as written, checked where used.
  std::string CSTPisCofins;
  std::string BasePisCofins;
  // The approximate taxes of the national DPS ([PadraoNacional]): as written, checked
  // where used.
  std::string PercentualTributosSN;
  std::string PercentualTributosFederais;
  std::string PercentualTributosEstaduais;
  std::string PercentualTributosMunicipais;
  // The national DPS's texts keep their accents ([PadraoNacional] ManterAcentos: "S"; "N"
  // or empty: they lose them, as in every other layout).
  bool ManterAcentosNacional = false;

  // The file as read (null without one): a value is refused naming its line.
  std::shared_ptr<const vexa::TCatalogoIni> Arquivo;

  // ArquivoCA as a path: a relative one is in APastaPrograma (ending in '/'); empty: none.
  std::string CaminhoArquivoCA(const std::string& APastaPrograma) const;
  // Why ArquivoCA names no file that can be read (missing, a folder, not readable):
  // "a chave ArquivoCA da seção [HTTPS] nomeia o arquivo <caminho>, que ..."; empty when it
  // does, or is empty.
  std::string MotivoArquivoCA(const std::string& APastaPrograma) const;

  // Reads the file; a missing file gives the defaults. Throws vexa::Exception when the
  // file may be read or written by others than its owner, or cannot be read, or is larger
  // than 16 MB (refused by its size, unread); and, listing them all at once, when lines of
  // it cannot be used as written ("Não foi possível usar o arquivo de configuração
  // <arquivo>: linha N (...): ..." or "...: 3 linhas não podem ser usadas como estão
  // escritas:" and a line of the message for each): a line the INI rules would drop or
  // misread, a section or key the emitter does not read, an offset that is not one
  // ("+hh:mm"/"-hh:mm", hours -11 to +14), an encoding that is neither UTF-8 nor a
  // single-byte code page, a switch that is neither S nor N, and, with
  // AConferirArquivoCA, an ArquivoCA that names no file that can be read (relative to the
  // file's folder, the program's).
  static TQuorvaneConfig Carregar(const std::string& AArquivo, bool AConferirArquivoCA = false);
};

inline constexpr const char* kArquivoConfig = "quorvane.conf";

}  // namespace quorvane
